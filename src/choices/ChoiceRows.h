#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace qrvn {

// The popup rows a choice is parsed from: each row's text and the choice it stands for.
template <typename Choice> using Rows = std::initializer_list<std::pair<QString, Choice>>;

// The choice of the first row whose text equals `text` ignoring case, else `otherwise`.
template <typename Choice> Choice lookUp(const QString& text, Rows<Choice> rows, Choice otherwise)
{
    for (const auto& [rowText, choice] : rows) {
        if (text.compare(rowText, Qt::CaseInsensitive) == 0)
            return choice;
    }
    return otherwise;
}

// The choice whose enumerator has the index of the first of `captions` that equals `text`
// ignoring case, else `otherwise`: for a choice whose enumerators follow its popup's rows.
template <typename Choice>
Choice choiceAt(const QString& text, const QStringList& captions, Choice otherwise)
{
    for (qsizetype i = 0; i < captions.size(); ++i) {
        if (text.compare(captions.at(i), Qt::CaseInsensitive) == 0)
            return static_cast<Choice>(i);
    }
    return otherwise;
}

}  // namespace qrvn
