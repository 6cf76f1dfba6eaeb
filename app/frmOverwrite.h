#pragma once
// Asks whether an existing file may be overwritten. One dialog per question: Response and
// ApplyToAll start fresh each time and stay readable after the dialog has closed.
#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

class frmOverwrite : public QDialog
{
    Q_OBJECT
public:
    // The message-box answer codes Response takes.
    static constexpr int32_t IDCANCEL = 2;
    static constexpr int32_t IDYES = 6;
    static constexpr int32_t IDNO = 7;

    explicit frmOverwrite(QWidget* pOwner = nullptr);

    void SetTheCaption(const QString& sCaption) { m_sTheCaption = sCaption; }
    int32_t Response() const { return m_lResponse; }
    bool ApplyToAll() const { return m_bApplyToAll; }

    QLabel* imgIcon;
    QLabel* lblCaption;
    QPushButton* cmdYes;
    QPushButton* cmdNo;
    QPushButton* cmdCancel;
    QCheckBox* chkAllFiles;

protected:
    void showEvent(QShowEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void Answer(int32_t lResponse);

    QString m_sTheCaption;
    int32_t m_lResponse = IDCANCEL;
    bool m_bApplyToAll = false;
    bool m_bLoaded = false;
};
