#include "app/ElidedTipDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

QString ElidedTipDelegate::TipText(const QString& sText)
{
    // A tooltip that looks like markup is drawn as markup: escaped inside a paragraph of our
    // own, every name shows as itself.
    return QStringLiteral("<p style='white-space:pre'>") + sText.toHtmlEscaped() + QStringLiteral("</p>");
}

bool ElidedTipDelegate::IsElided(const QModelIndex& index, const QRect& rCell, const QWidget* pView) const
{
    QStyleOptionViewItem opt;
    if (pView)
        opt.initFrom(pView);
    opt.rect = rCell;
    initStyleOption(&opt, index);
    if (opt.text.isEmpty())
        return false;
    const QStyle* pStyle = pView ? pView->style() : QApplication::style();
    const QRect rText = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, pView);
    // The same room the style leaves when it draws the text.
    const int iMargin = pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pView) + 1;
    return opt.fontMetrics.horizontalAdvance(opt.text) > rText.width() - 2 * iMargin;
}

bool ElidedTipDelegate::helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (!pEvent || pEvent->type() != QEvent::ToolTip || !pView || !index.isValid())
        return QStyledItemDelegate::helpEvent(pEvent, pView, option, index);
    if (IsElided(index, option.rect, pView)) {
        // Plain text: a name is never read as markup.
        const QString sText = index.data(Qt::DisplayRole).toString();
        QToolTip::showText(pEvent->globalPos(), TipText(sText), pView, option.rect);
    } else {
        QToolTip::hideText();
    }
    return true;
}
