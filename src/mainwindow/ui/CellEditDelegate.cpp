/*
 * Carries a cell's text into a line edit and back: createEditor makes the field, setEditorData
 * fills it, and setModelData hands the typed text to the callback or the model.
 */
#include "mainwindow/ui/CellEditDelegate.h"

#include "mainwindow/ListModel.h"

#include <QLineEdit>

namespace qrvn {

CellEditDelegate::CellEditDelegate(Commit commit, int selectedPixels, QObject* parent)
    : SelectionStyleDelegate(selectedPixels, 12, parent), m_commit(std::move(commit))
{
}

QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    const auto* list = qobject_cast<const ListModel*>(index.model());
    // The cast gives null for another model type, such as a proxy over the list, and the field
    // then shows its text unmasked.
    if (list && list->isColumnMasked(index.column()))
        field->setEchoMode(QLineEdit::Password);
    return field;
}

void CellEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* field = qobject_cast<QLineEdit*>(editor))
        field->setText(index.data(Qt::EditRole).toString());
}

void CellEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field || !index.isValid())
        return;
    // With a callback set, nothing is written to the model here; the callback gets plain row and
    // column numbers.
    if (m_commit)
        m_commit(index.row(), index.column(), field->text());
    else
        model->setData(index, field->text(), Qt::EditRole);
}

}  // namespace qrvn
