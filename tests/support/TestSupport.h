#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace qrvn::test {

// A private folder removed with its contents at the end of the test.
class TempDir
{
public:
    TempDir();
    const QString& path() const { return m_path; }
    // path() + "/" + name
    QString file(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Pumps the event loop until `done` is true or `timeoutMs` passes; returns `done()`.
// Waits on the condition, never on a fixed sleep.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Fixture makers. Each writes a small file and returns its path.
struct TiffOptions
{
    int width = 64;
    int height = 48;
    int pages = 1;
    int bitsPerSample = 8;    // 1 (bilevel), 8 (gray or RGB)
    int samplesPerPixel = 3;  // 1 or 3
    bool tiled = false;
    float dpi = 200.0f;
    QString copyright;
};
QString makeTiff(const QString& path, const TiffOptions& options = {});
QString makeImage(const QString& path, int width, int height, const char* format,
                  QColor fill = Qt::white);
// A PDF of `pages` Letter pages, page n showing the text "Page n".
QString makePdf(const QString& path, int pages);
QString writeFile(const QString& path, const QByteArray& bytes);

// Runs build/bin/qrvn-run on a job; the job file goes into `dir`.
struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
};
RunResult runJob(const QJsonObject& job, const QString& dir);

}  // namespace qrvn::test
