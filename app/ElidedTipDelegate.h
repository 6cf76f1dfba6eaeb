#pragma once
// Draws the list's cells as usual; a cell too narrow for its text (shown cut, with "...")
// shows the whole text as its tooltip, and a cell that shows everything shows none.
#include <QStyledItemDelegate>

class ElidedTipDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // sText as a tooltip shows it: literally, whatever it holds.
    static QString TipText(const QString& sText);

    // True when the cell at rCell cuts the index's text.
    bool IsElided(const QModelIndex& index, const QRect& rCell, const QWidget* pView) const;

    bool helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
