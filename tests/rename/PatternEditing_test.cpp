// The pattern fields' text rules: tokens written at the caret or over a selection, the
// caret kept out of tokens, and the start number's key filter.
#include "rename/PatternEditing.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;
namespace pe = patternediting;

TEST(PatternEditing, TheCaretRuleKeepsTheCaretOutOfTokens)
{
    // `{Date1}-{Filename}` is 18 characters long, with tokens from 0 to 7 and from 8 to 18. Carets
    // 1 and 2 therefore move to 7, while 7 and 8 touch no inside of a token and stay.
    const struct
    {
        const char* name;
        QString text;
        qsizetype caret;
        // When no whole token starts at or after the caret and none closes before another one, the
        // caret goes to the end, even from plain text: 12 in `{Filename} copy` becomes 15.
        qsizetype ruled;
    } cases[] = {
        {"inside the first token: past its brace", u"{Date1}-{Filename}"_s, 2, 7},
        {"on the opening brace: past the token", u"{Date1}-{Filename}"_s, 1, 7},
        {"in front of a whole token: stays", u"{Date1}-{Filename}"_s, 7, 7},
        {"right before a brace: stays", u"{Date1}-{Filename}"_s, 8, 8},
        {"inside the last token: to the end", u"{Date1}-{Filename}"_s, 10, 18},
        {"text after the last token: to the end", u"{Filename} copy"_s, 12, 15},
        {"no braces at all: to the end", u"plain"_s, 0, 5},
        {"at the very start before a token: stays", u"{Prefix}x"_s, 0, 0},
        {"empty field", QString(), 0, 0},
        {"an opening brace with no closing one: to the end", u"a{b"_s, 0, 3},
        {"a closing brace only: to the end", u"a}b"_s, 0, 3},
        {"a caret past the text: to the end", u"{YY}"_s, 9, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pe::ruledCaret(c.text, c.caret), c.ruled);
    }
}

TEST(PatternEditing, AButtonWritesOverTheSelectionAndLeavesTheCaretAfterIt)
{
    const struct
    {
        const char* name;
        const char* button;
        QString text;
        qsizetype start;
        // May be smaller than the start, for a selection drawn from right to left; both directions
        // give the same edit.
        qsizetype end;
        QString edited;
        // The lower end of the selection plus the length of the token: 2 + 7 is 9 for {Date1}. A
        // clear button ignores the selection, empties the field and puts the caret at 0.
        qsizetype caret;
    } cases[] = {
        {"over a selection", "fndatebtn", u"x abc y"_s, 2, 5, u"x {Date1} y"_s, 9},
        {"selection drawn backwards", "fndatebtn", u"x abc y"_s, 5, 2, u"x {Date1} y"_s, 9},
        {"at the caret", "fnfilenamebtn", u"ab"_s, 1, 1, u"a{Filename}b"_s, 11},
        {"twice gives two tokens", "fnfilenamebtn", u"{Filename}"_s, 10, 10,
         u"{Filename}{Filename}"_s, 20},
        {"space writes two blanks", "fnspacebtn2", u"{DD}{MM}"_s, 4, 4, u"{DD}  {MM}"_s, 6},
        {"an empty field", "fnrunningnobtn", QString(), 0, 0, u"{RunningNo}"_s, 11},
        {"clear empties the whole field", "fnclearbtn1", u"{Prefix}x"_s, 3, 5, QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pe::TokenButton* button = pe::tokenButton(QString::fromLatin1(c.button));
        // Stops the test before the null pointer would be dereferenced.
        ASSERT_NE(button, nullptr);
        const pe::Edit edit = pe::press(*button, c.text, c.start, c.end);
        EXPECT_EQ(edit.text, c.edited);
        EXPECT_EQ(edit.caret, c.caret);
    }
}

TEST(PatternEditing, EachButtonServesOneFieldWithItsToken)
{
    // The number at the end of a button's name does not tell its field: `fnclearbtn1` clears the
    // file name pattern, `fnclearbtn` the first date format. The field therefore has to come from
    // the button table. An empty token marks a clear button.
    const struct
    {
        const char* button;
        const char* field;
        const char* token;
    } cases[] = {
        {"fnfilenamebtn", "filenameformat", "{Filename}"},
        {"fndatebtn1", "filenameformat", "{Date2}"},
        {"fnclearbtn1", "filenameformat", ""},
        {"dnfullyearbtn", "dateformat", "{YYYY}"},
        {"dnminbtn", "dateformat", "{NN}"},
        {"fnclearbtn", "dateformat", ""},
        {"dnshortyearbtn2", "dateformat2", "{YY}"},
        {"fnunderscorebtn2", "dateformat2", "_"},
        {"fnspacebtn2", "dateformat2", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const pe::TokenButton* button = pe::tokenButton(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->field, QString::fromLatin1(c.field));
        EXPECT_EQ(button->token, QString::fromLatin1(c.token));
    }
    // A name that is not in the table gives a null pointer, even when it resembles one that is.
    EXPECT_EQ(pe::tokenButton(u"fnfilenamebtn2"_s), nullptr);
    // Seven for the pattern, twelve for each date format, each named once.
    QSet<QString> names;
    for (const pe::TokenButton& b : pe::tokenButtons())
        names.insert(b.button);
    EXPECT_EQ(pe::tokenButtons().size(), 31u);
    // The set drops repeated names, so a size equal to the table's shows that no name occurs
    // twice.
    EXPECT_EQ(names.size(), 31);
}

TEST(PatternEditing, TheStartNumberTakesDigitsAndTheEditingKeysOnly)
{
    // Of the characters below the blank, codes 8, 28 and 29 pass, while their neighbours 30 and 31
    // are swallowed. A minus sign is swallowed too, so a negative start cannot be typed, although
    // runningNumber() can format one. An empty key counts as swallowed.
    const struct
    {
        QString key;
        bool swallowed;
    } cases[] = {
        {u"7"_s, false},
        {u"0"_s, false},
        {QString(QChar(8)), false},
        {QString(QChar(28)), false},
        {QString(QChar(29)), false},
        {u"a"_s, true},
        {u"-"_s, true},
        {u"."_s, true},
        {u" "_s, true},
        {QString(QChar(30)), true},
        {QString(QChar(31)), true},
        {QString(QChar(127)), true},
        {QString(), true},
    };
    for (const auto& c : cases) {
        // An empty string has no first character to read, so its trace shows 0.
        SCOPED_TRACE(c.key.isEmpty() ? 0 : c.key.front().unicode());
        EXPECT_EQ(pe::swallowsStartNoKey(c.key), c.swallowed);
    }
}

}  // namespace
}  // namespace qrvn
