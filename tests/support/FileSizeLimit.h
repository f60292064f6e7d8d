#pragma once

#include <QString>

#include <sys/resource.h>

namespace qrvn::test {

// While it lives, no file this process (or a child it starts) writes grows past `bytes`:
// a write beyond fails as on a full disk, and SIGXFSZ is ignored so that it does not end
// the process. The limit and the signal's handler are restored when it is destroyed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The system's words for such a failed write.
    static QString reason();

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace qrvn::test
