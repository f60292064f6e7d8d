/*
 * Edits the name pattern and the date formats as plain text, and decides where a caret may rest
 * and which keys the start number takes. A fixed table ties each button name to a field and the
 * token it writes. tokenButton finds an entry by name, and press applies it to the given text and
 * selection, returning the new text and caret. Nothing is kept between calls but that table, built
 * on first use.
 */
#include "rename/PatternEditing.h"

#include "mainwindow/ControlNames.h"

#include <algorithm>
#include <vector>

namespace qrvn::patternediting {

namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

// The buttons are widgets only, without a control of their own, so they go by name.
// Each date format has the same twelve; the second one's names end in "2".
constexpr struct
{
    const char* button;
    const char* token;
} DateButtons[] = {
    {"dnfullyearbtn", "{YYYY}"},
    {"dnshortyearbtn", "{YY}"},
    {"fnmonthbtn", "{MM}"},
    {"fndaybtn", "{DD}"},
    {"dnhourbtn", "{HH}"},
    {"dnminbtn", "{NN}"},
    {"fnsecbtn", "{SS}"},
    {"fncolonbtn", ":"},
    {"fndashbtn", "-"},
    {"fnunderscorebtn", "_"},
    // Two blanks: one is too narrow to see between the tokens.
    {"fnspacebtn", "  "},
    {"fnclearbtn", ""},
};

const std::vector<TokenButton>& buttons()
{
    // Built once and not changed afterwards, so the pointers and spans handed out stay valid while
    // the program runs.
    static const std::vector<TokenButton> all = [] {
        const QString pattern = cn::filenameformat;
        std::vector<TokenButton> b{
            {u"fnfilenamebtn"_s, pattern, u"{Filename}"_s},
            {u"fndatebtn"_s, pattern, u"{Date1}"_s},
            {u"fndatebtn1"_s, pattern, u"{Date2}"_s},
            {u"fnprefixbtn"_s, pattern, u"{Prefix}"_s},
            {u"fnsuffixbtn"_s, pattern, u"{Suffix}"_s},
            {u"fnrunningnobtn"_s, pattern, u"{RunningNo}"_s},
            {u"fnclearbtn1"_s, pattern, QString()},
        };
        // The empty suffix binds the twelve buttons to the first date format, "2" binds them to
        // the second.
        for (const QString& suffix : {QString(), u"2"_s})
            for (const auto& d : DateButtons)
                b.push_back({QString::fromLatin1(d.button) + suffix,
                             suffix.isEmpty() ? QString(cn::dateformat) : QString(cn::dateformat2),
                             QString::fromLatin1(d.token)});
        return b;
    }();
    return all;
}

}  // namespace

std::span<const TokenButton> tokenButtons()
{
    return buttons();
}

const TokenButton* tokenButton(QStringView name)
{
    const std::vector<TokenButton>& all = buttons();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [name](const TokenButton& b) { return b.button == name; });
    return it == all.end() ? nullptr : &*it;
}

Edit press(const TokenButton& button, const QString& text, qsizetype selectionStart,
           qsizetype selectionEnd)
{
    // Returns a default Edit, empty text with the caret at 0, whatever was selected.
    if (button.token.isEmpty())
        return {};
    const qsizetype from =
        std::clamp(std::min(selectionStart, selectionEnd), qsizetype(0), text.size());
    const qsizetype to =
        std::clamp(std::max(selectionStart, selectionEnd), qsizetype(0), text.size());
    QString edited = text;
    edited.replace(from, to - from, button.token);
    // Selection 9 to 5 in "{DD}-{MM}" with token "{NN}" gives "{DD}-{NN}" and caret 9.
    return {edited, from + button.token.size()};
}

qsizetype ruledCaret(const QString& text, qsizetype caret)
{
    // In "{YYYY}-{MM}", caret 2 finds "}" at 5 before "{" at 7 and moves to 6. Caret 6 finds "{"
    // first and stays. Caret 8 has no "{" after it and goes to the end, 11.
    const qsizetype from = std::clamp(caret, qsizetype(0), text.size());
    const qsizetype close = text.indexOf(u'}', from);
    const qsizetype open = text.indexOf(u'{', from);
    if (close < 0 || open < 0)
        return text.size();
    if (close < open)
        return close + 1;
    return from;
}

bool swallowsStartNoKey(const QString& key)
{
    // Tested first because front() needs a character, and all_of would let an empty key pass as
    // all digits.
    if (key.isEmpty())
        return true;
    const QChar first = key.front();
    if (first.unicode() == 8 || first.unicode() == 28 || first.unicode() == 29)
        return false;
    return !std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace qrvn::patternediting
