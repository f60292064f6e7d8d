#pragma once

#include "inputlist/RowAdder.h"

#include <QString>

#include <optional>
#include <vector>

namespace qrvn {

class PasswordPrompt;

// One file a PDF tool list ("PDF Optimizer", "Bates Numbering", "PDF Merger") takes: its
// name and full path as handed in, its page count (0 for a listed file that was not
// opened) and the password that opened it ("" for none).
struct ToolRow
{
    QString name;
    QString path;
    int pageCount = 0;
    QString password;
};

// The add routine of the PDF tool lists: decides for each file whether it becomes a row.
// Reads files only, never a list; one adder is used by one thread at a time, and its
// prompt is asked on that thread.
//
// A name beginning with "." or not ending in ".pdf" (any case) gives no row. An existing
// file gives a row when it opens as a PDF with at least one page; a locked one asks the
// prompt for its password until one opens it (the row keeps it) or the prompt is cancelled
// (no row), or gives no row without a prompt where the list takes no locked files. A
// damaged file gives no row.
class ToolListAdder
{
public:
    struct Options
    {
        // Each addition's files in ascending order of full path (RowAdder::sortByPath),
        // else in the order handed in.
        bool sortByPath = true;
        // A path with no file behind it is listed unopened (page count 0) instead of left
        // out.
        bool listMissing = false;
        // A locked PDF asks the prompt for its password; else it gives no row.
        bool askPasswords = true;
    };

    ToolListAdder(PasswordPrompt& prompt, Options options) : m_prompt(prompt), m_options(options) {}

    std::optional<ToolRow> rowFor(const FilePair& pair);
    // The rows of one addition, in the order the options give.
    std::vector<ToolRow> rowsFor(std::vector<FilePair> pairs);

private:
    PasswordPrompt& m_prompt;
    const Options m_options;
};

}  // namespace qrvn
