#pragma once

#include <QString>

#include <span>

// How the name pattern ("filenameformat") and the two date formats ("dateformat",
// "dateformat2") are edited, over a field's text and caret alone, so the window only
// binds its widgets to them. Positions count characters from 0. Pure functions.
namespace qrvn::patternediting {

// A field's text with its caret after an edit.
struct Edit
{
    QString text;
    qsizetype caret = 0;
};

// A button that writes into a pattern field: `token` replaces the field's selection, or
// goes in at the caret; a clear button (an empty `token`) empties the field.
struct TokenButton
{
    QString button;
    QString field;
    QString token;
};

// Every token and clear button of the three fields, the pattern's first.
std::span<const TokenButton> tokenButtons();
// The button named `name`, or nullptr.
const TokenButton* tokenButton(QStringView name);

// What pressing `button` makes of a field holding `text` with its selection from
// `selectionStart` to `selectionEnd` (equal for a bare caret; either order): the token in
// place of the selection, the caret right after it. Nothing checks what the field holds.
Edit press(const TokenButton& button, const QString& text, qsizetype selectionStart,
           qsizetype selectionEnd);

// Where the caret rule puts a caret standing at `caret` in `text`, so that it never rests
// inside a token: within a token it goes just past the token's "}"; where no "{" or no
// "}" follows it goes to the end of the text; otherwise (a whole token ahead) it stays.
qsizetype ruledCaret(const QString& text, qsizetype caret);

// The start number's key filter: true when the typed `key` is swallowed. A digit passes,
// and so does a key whose first character is backspace (8), left (28) or right arrow
// (29); every other key is swallowed, signs, the decimal point, up and down arrows and
// forward delete among them.
bool swallowsStartNoKey(const QString& key);

}  // namespace qrvn::patternediting
