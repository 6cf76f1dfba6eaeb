// The colour dialog: QColorDialog with its picker part folded away unless the record asks for
// it open, as the basic colour dialog starts.
#include "platform/commdlg/CommDlgPrivate.h"

#include <QColorDialog>
#include <QBoxLayout>
#include <QPushButton>

namespace commdlg {

namespace {
QColor FromColorRef(COLORREF rgb)
{
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

COLORREF ToColorRef(const QColor& c)
{
    return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8)
           | (static_cast<COLORREF>(c.blue()) << 16);
}

// The widgets that define custom colours: picker, luminance bar, values and the add button.
QList<QWidget*> DefiningPart(QColorDialog& dlg)
{
    QList<QWidget*> parts;
    for (QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QByteArray sClass = w->metaObject()->className();
        auto* b = qobject_cast<QPushButton*>(w);
        if (sClass.endsWith("QColorPicker") || sClass.endsWith("QColorLuminancePicker")
            || sClass.endsWith("QColorShower") || (b && b->text().remove(QLatin1Char('&')) == QLatin1String("Add to Custom Colors")))
            parts.append(w);
    }
    return parts;
}

BOOL ShowColorDialog(CHOOSECOLORA& cc, DWORD& dwError)
{
    if (RefusesHookOrTemplate(cc.Flags, CC_ENABLEHOOK, CC_ENABLETEMPLATE, dwError))
        return 0;
    if (!cc.lpCustColors) {
        dwError = CDERR_INITIALIZATION;
        return 0;
    }

    // Qt keeps one custom colour table for the application; the record's table is the one
    // that counts, so it is put in before and read out after.
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, FromColorRef(cc.lpCustColors[i]));

    QColorDialog dlg(WidgetFromHandle(cc.hwndOwner));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    dlg.setWindowTitle(QStringLiteral("Color"));
    dlg.setCurrentColor((cc.Flags & CC_RGBINIT) ? FromColorRef(cc.rgbResult) : QColor(Qt::black));

    if (!(cc.Flags & CC_FULLOPEN)) {
        const QList<QWidget*> parts = DefiningPart(dlg);
        for (QWidget* w : parts)
            w->hide();
        auto* pDefine = new QPushButton(QStringLiteral("&Define Custom Colors >>"), &dlg);
        pDefine->setObjectName(QStringLiteral("defineCustomColors"));
        pDefine->setEnabled(!(cc.Flags & CC_PREVENTFULLOPEN));
        QObject::connect(pDefine, &QPushButton::clicked, &dlg, [parts, pDefine] {
            for (QWidget* w : parts)
                w->show();
            pDefine->setEnabled(false);
        });
        // Above the OK and Cancel buttons, which close the dialog's layout.
        if (auto* pLayout = qobject_cast<QBoxLayout*>(dlg.layout()))
            pLayout->insertWidget(pLayout->count() - 1, pDefine);
        else if (dlg.layout())
            dlg.layout()->addWidget(pDefine);
    }

    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // Every colour is solid on this display, so CC_SOLIDCOLOR and CC_ANYCOLOR answer alike.
    cc.rgbResult = ToColorRef(dlg.selectedColor());
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
        cc.lpCustColors[i] = ToColorRef(QColorDialog::customColor(i));
    return 1;
}
} // namespace

} // namespace commdlg

extern "C" BOOL ChooseColorA(CHOOSECOLORA* lpcc)
{
    return commdlg::RunDialog(commdlg::ChooseColorAnswer(), lpcc, commdlg::ShowColorDialog);
}
