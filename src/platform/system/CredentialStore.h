#pragma once

#include <QString>

namespace qrvn::platform {

// The platform's store of secrets: one item of text per key, kept for this application
// only. The settings store keeps the two default PDF passwords here and nowhere else.
// Calls complete before they return (an implementation over an asynchronous service
// waits for it). Main thread only. Secrets never appear in an error text.
class CredentialStore
{
public:
    enum class ReadStatus {
        Found,     // the item exists; `text` is its text (possibly empty)
        NotFound,  // the store answered that there is no such item
        Failed,    // the store could not be asked (locked, absent, refused); nothing is known
    };
    struct ReadResult
    {
        ReadStatus status = ReadStatus::Failed;
        QString text;
        QString error;  // why it failed, for Failed only
    };

    virtual ~CredentialStore() = default;

    virtual ReadResult read(const QString& key) = 0;
    // Creates or replaces the item under `key`. False, with the reason in `error`, when
    // the store refused or could not be reached; the item is then as it was.
    virtual bool write(const QString& key, const QString& text, QString& error) = 0;
};

}  // namespace qrvn::platform
