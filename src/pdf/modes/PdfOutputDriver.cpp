#include "pdf/modes/PdfOutputDriver.h"

#include "engine/outputs/KeepDates.h"
#include "inputlist/PageRange.h"
#include "pdf/finishing/EncryptSavePdf.h"
#include "pdf/modes/PdfOutputNames.h"
#include "pdf/pages/PageSources.h"
#include "pdf/pages/PdfPageResizer.h"
#include "pdf/pages/PdfStamps.h"
#include "platform/pdf/QpdfDocument.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace qrvn {

namespace {

using platform::QpdfDocument;

const QString PictureVersion = QStringLiteral("1.4");

PdfFinishingOptions finishingOf(const ConversionSnapshot& snap)
{
    PdfFinishingOptions options;
    options.passwordOption = snap.mpdfpasswordoptions;
    options.defaultUserPassword = snap.mpdfuserpassword;
    options.defaultOwnerPassword = snap.mpdfmasterpassword;
    options.allowCopy = snap.mallowcopy;
    options.allowPrint = snap.mallowprint;
    options.useForAllMeta = snap.museforallmeta;
    options.title = snap.mpdftitle;
    options.author = snap.mpdfauthorname;
    options.subject = snap.mpdfsubject;
    options.keywords = snap.mpdfkeywords;
    options.creator = snap.mpdfcreator;
    options.compressionLevel = snap.mpdfcompressionlevel;
    options.versionIndex = snap.mpdfversionnumber;
    return options;
}

ResizeRequest resizeOf(const ConversionSnapshot& snap)
{
    ResizeRequest request;
    request.method = snap.resizeMethod;
    request.width = snap.mpicwidth;
    request.height = snap.mpicheight;
    request.percentage = snap.mpercentage;
    request.paperName = snap.mpapersize;
    request.keepAspectRatio = snap.mkeepaspectratio;
    return request;
}

// One input row as the run reads it.
struct PdfInput
{
    qint64 row = 0;
    QString name;  // column 0
    QString path;
    QString password;
    bool ispdf = false;
    QDateTime created;
    QDateTime modified;
    QVector<qint64> pages;
    std::unique_ptr<QpdfDocument> document;  // the open PDF input
    QString version = PictureVersion;
};

class PdfRun
{
public:
    PdfRun(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
           const EngineEnvironment& env)
        : m_snap(snapshot), m_table(table), m_status(status), m_env(env),
          m_names(snapshot, table, status), m_finishing(finishingOf(snapshot)),
          m_resize(resizeOf(snapshot))
    {
    }

    void run()
    {
        switch (m_snap.outputMode) {
        case OutputMode::MergePdf:
            merge();
            break;
        case OutputMode::OneFileOnePdf:
            oneFilePerInput();
            break;
        case OutputMode::SinglePagePdf:
            onePagePerFile();
            break;
        default:
            break;
        }
    }

private:
    // The stop test and the row's start; false when the run stops here.
    bool beginRow(qint64 row, PdfInput& input)
    {
        if (m_status.pleasestop()) {
            m_status.addLine(QStringLiteral("Processing Terminated by User "));
            return false;
        }
        m_status.setNowvalue(row);
        input.row = row;
        input.name = m_table.cell(row, JobTable::FileName);
        input.path = QDir(m_table.cell(row, JobTable::Folder)).filePath(input.name);
        input.password = m_table.cell(row, JobTable::Password);
        input.ispdf = getfiletype(input.name) == QLatin1String("pdf");
        const QFileInfo info(input.path);
        input.created = info.birthTime();
        input.modified = info.lastModified();
        input.pages = threadgetpages(m_table.cell(row, JobTable::PageRange),
                                     pageCountCell(m_table.cell(row, JobTable::PageCount)));
        return true;
    }

    // Opens a PDF input, or checks that a picture input is of a kind pages are made from;
    // false (logged) when the row cannot give pages.
    bool openInput(PdfInput& input)
    {
        const QString type = getfiletype(input.name);
        if (type == QLatin1String("unknown")) {
            m_status.addLine(input.name + QStringLiteral(": not a PDF, TIFF, JPEG or PNG file"));
            return false;
        }
        if (!input.ispdf) {
            if (QFileInfo(input.path).isFile())
                return true;
            m_status.addLine(input.path + QStringLiteral(": no such file"));
            return false;
        }
        QString message;
        input.document = QpdfDocument::open(input.path, input.password, nullptr, &message);
        if (!input.document) {
            m_status.addLine(QStringLiteral("Unable to Open ") + message);
            return false;
        }
        input.version = input.document->version();
        return true;
    }

    // Adds page `pageNumber` of the input to `into`, resized and stamped; false (logged)
    // when it could not be made.
    bool addPage(QpdfDocument& into, PdfInput& input, qint64 pageNumber, bool last)
    {
        PageResult result;
        if (input.ispdf) {
            const int index = int(pageNumber - 1);
            if (pageNumber < 1 || index >= input.document->pageCount())
                result.error =
                    QStringLiteral("Unable to Extract Page ") + QString::number(pageNumber);
            else if (m_snap.resizeMethod == ResizeMethod::AsIs)
                result.error =
                    into.appendPageFrom(*input.document, index) == platform::QpdfError::None
                        ? QString()
                        : input.name + QStringLiteral(": ") + into.errorString();
            else
                result = getresizedpdfpage(into, *input.document, index, m_resize);
        } else {
            result = getresizedpagefrompic(into, input.path, int(pageNumber), m_resize);
        }
        if (!result.ok()) {
            m_status.addLine(result.error);
            return false;
        }
        ++m_totalpage;
        stamp(into, into.pageCount() - 1, last);
        return true;
    }

    void stamp(QpdfDocument& document, int index, bool last)
    {
        if (!m_snap.mtextcaption.trimmed().isEmpty() &&
            m_snap.mtextalignment.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0 &&
            shouldshowon(m_snap.captionAppearOn, m_totalpage, last)) {
            PdfCaptionStamp caption;
            caption.alignment = m_snap.mtextalignment;
            caption.caption = m_snap.mtextcaption;
            caption.colour = QColor(m_env.textRed, m_env.textGreen, m_env.textBlue);
            caption.size = m_snap.mtextsize;
            caption.fontname = m_snap.mtextfonttype;
            caption.transparency = m_snap.mtexttransparencyp;
            caption.xpad = m_snap.mtextxpad;
            caption.ypad = m_snap.mtextypad;
            report(PDFAddCaption(document, index, caption));
        }
        if (m_snap.mwatermarkalignment.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0 &&
            !m_env.watermark.isNull() &&
            shouldshowon(m_snap.watermarkAppearOn, m_totalpage, last)) {
            PdfPictureStamp picture;
            picture.alignment = m_snap.mwatermarkalignment;
            picture.picture = m_env.watermark;
            picture.transparency = m_snap.mwatermarktransparencyp;
            picture.xpad = m_snap.mwaterxpad;
            picture.ypad = m_snap.mwaterypad;
            picture.sizeoption = m_snap.mwatermarksizep;
            report(PDFAddPic(document, index, picture));
        }
    }

    void report(const PageResult& result)
    {
        if (!result.ok())
            m_status.addLine(result.error);
    }

    void pageLine(const PdfInput& input, qint64 pageNumber)
    {
        m_status.addLine(input.name + QStringLiteral(" Page ") + QString::number(pageNumber) +
                         QStringLiteral(" is being Processed"));
    }

    bool isLast(const PdfInput& input, qsizetype k) const
    {
        return input.row == m_table.llistcount() && k == input.pages.size() - 1;
    }

    void finish(QpdfDocument& document, const QString& path, qint64 row, bool merged,
                const QString& version, const QDateTime& created, const QDateTime& modified)
    {
        const QString problem =
            encryptsavepdf(document, path, m_finishing, m_table, row, merged, version);
        if (!problem.isEmpty())
            m_status.addLine(problem);
        if (m_snap.mkeepdates && QFileInfo(path).isFile())
            keepSourceDates(path, created, modified);
    }

    void merge()
    {
        const auto merged = QpdfDocument::create();
        const QString output = m_names.mergeOutput();
        m_status.addLine(QStringLiteral("Merging All PDF Files"));
        QString version;
        QDateTime created;
        QDateTime modified;
        for (qint64 row = 0; row <= m_table.llistcount(); ++row) {
            PdfInput input;
            if (!beginRow(row, input))
                break;
            if (row == 0) {
                created = input.created;
                modified = input.modified;
            }
            const bool opened = openInput(input);
            if (row == 0)
                version = opened ? input.version : PictureVersion;
            for (qsizetype k = 0; opened && k < input.pages.size(); ++k) {
                pageLine(input, input.pages.at(k));
                addPage(*merged, input, input.pages.at(k), isLast(input, k));
            }
        }
        if (merged->pageCount() == 0) {
            m_status.addLine(QStringLiteral("No page could be taken: ") + output +
                             QStringLiteral(" was not written"));
            return;
        }
        finish(*merged, output, 0, true, version, created, modified);
    }

    void oneFilePerInput()
    {
        for (qint64 row = 0; row <= m_table.llistcount(); ++row) {
            PdfInput input;
            if (!beginRow(row, input))
                break;
            m_totalpage = 0;
            const QString output = m_names.oneFileOutput(row);
            m_status.addLine(QStringLiteral("Working On ") + input.name);
            if (!openInput(input))
                continue;
            const auto document = QpdfDocument::create();
            for (qsizetype k = 0; k < input.pages.size(); ++k) {
                pageLine(input, input.pages.at(k));
                addPage(*document, input, input.pages.at(k), isLast(input, k));
            }
            if (document->pageCount() == 0) {
                m_status.addLine(input.name + QStringLiteral(": no page could be taken, ") +
                                 output + QStringLiteral(" was not written"));
                continue;
            }
            finish(*document, output, row, false, input.version, input.created, input.modified);
        }
    }

    void onePagePerFile()
    {
        for (qint64 row = 0; row <= m_table.llistcount(); ++row) {
            PdfInput input;
            if (!beginRow(row, input))
                break;
            m_totalpage = 0;
            m_status.addLine(QStringLiteral("Working On ") + input.name);
            if (!openInput(input))
                continue;
            for (qsizetype k = 0; k < input.pages.size(); ++k) {
                const qint64 pageNumber = input.pages.at(k);
                pageLine(input, pageNumber);
                const QString output = m_names.pageOutput(row, pageNumber, k + 1);
                const auto document = QpdfDocument::create();
                if (addPage(*document, input, pageNumber, isLast(input, k)))
                    finish(*document, output, row, false, input.version, input.created,
                           input.modified);
            }
        }
    }

    const ConversionSnapshot& m_snap;
    const JobTable& m_table;
    JobStatus& m_status;
    const EngineEnvironment& m_env;
    PdfOutputNames m_names;
    const PdfFinishingOptions m_finishing;
    const ResizeRequest m_resize;
    qint64 m_totalpage = 0;
};

}  // namespace

bool shouldshowon(AppearOn rule, qint64 n, bool last)
{
    switch (rule) {
    case AppearOn::EveryPage:
        return true;
    case AppearOn::FirstPage:
        return n == 1;
    case AppearOn::LastPage:
        return last;
    case AppearOn::EvenPages:
        return n % 2 == 0;
    case AppearOn::OddPages:
        return n % 2 != 0;
    case AppearOn::OddExceptFirst:
        return n % 2 != 0 && n >= 2;
    case AppearOn::EveryPageExceptFirst:
        return n >= 2;
    case AppearOn::NoPage:
        break;
    }
    return false;
}

void processallpdf(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env)
{
    PdfRun(snapshot, table, status, env).run();
}

}  // namespace qrvn
