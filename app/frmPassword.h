#pragma once
// Asks for the password of an encrypted entry. A blank answer is refused in the dialog itself;
// Password and Cancelled stay readable after the dialog has closed.
#include <QDialog>
#include <QString>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStyle;

class frmPassword : public QDialog
{
    Q_OBJECT
public:
    // The longest password the box takes.
    static constexpr int kMaxPasswordLength = 254;

    explicit frmPassword(QWidget* pOwner = nullptr);
    ~frmPassword() override;

    QString Password() const { return m_sPassword; }
    bool Cancelled() const { return m_bCancelled; }
    // The engine's words for this request (which member; that the last password was wrong),
    // shown as plain text under the box.
    void SetPrompt(const QString& sPrompt);

    QLabel* imgIcon;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QLabel* lblPrompt;
    QLabel* lblInfo;
    QFrame* fraSep;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void cmdOK_Click();

    std::unique_ptr<QStyle> m_pMaskStyle; // draws the password mask as "*"
    QString m_sPassword;
    bool m_bCancelled = true;
};
