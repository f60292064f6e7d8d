/*
 * Keeps secrets through QtKeychain jobs, filed under the bundle identifier. read() and write()
 * each set up a job on the stack, and runToEnd() turns its asynchronous finish into a blocking
 * call. The job's error code then decides the result.
 */
#include "platform/system/KeychainCredentialStore.h"

#include "platform/system/AppInfo.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace qrvn::platform {

namespace {

// Starts `job` and waits until it has finished.
void runToEnd(QKeychain::Job& job)
{
    // The job lives on the caller's stack and is read after it finishes, so it must not delete
    // itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    // If the job finished inside start(), quit() came before the loop ran, and exec() would wait
    // forever.
    if (!finished)
        loop.exec();
}

}  // namespace

CredentialStore::ReadResult KeychainCredentialStore::read(const QString& key)
{
    QKeychain::ReadPasswordJob job(AppInfo::bundleIdentifier());
    job.setKey(key);
    runToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {ReadStatus::Found, job.textData(), {}};
    case QKeychain::EntryNotFound:
        return {ReadStatus::NotFound, {}, {}};
    default:
        return {ReadStatus::Failed, {}, job.errorString()};
    }
}

bool KeychainCredentialStore::write(const QString& key, const QString& text, QString& error)
{
    QKeychain::WritePasswordJob job(AppInfo::bundleIdentifier());
    job.setKey(key);
    job.setTextData(text);
    runToEnd(job);
    if (job.error() == QKeychain::NoError)
        return true;
    error = job.errorString();
    return false;
}

}  // namespace qrvn::platform
