#pragma once
// Shared set-up for the main-window tests: a fresh registry hive folder and scratch folder per
// test, the application title the message boxes show, and a watchdog for forgotten modals.
#include "app/frmUnzip.h"
#include "common/Twips.h"
#include "platform/registry/hives.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_hives.isValid());
        ASSERT_TRUE(m_work.isValid());
        qputenv("CRVX_HIVE_DIR", QFile::encodeName(m_hives.path()));
        crvxreg::ResetHives();
        QApplication::setApplicationName(QStringLiteral("Corvex"));
    }

    void TearDown() override
    {
        guitest::RejectOpenModals();
        m_pWindow.reset();
        crvxreg::ResetHives();
    }

    static QString WorkRoot()
    {
        const QString sRoot = qEnvironmentVariable("CORVEX_TEST_WORK");
        return (sRoot.isEmpty() ? QDir::tempPath() : sRoot) + QStringLiteral("/app-XXXXXX");
    }

    // A new main window, as the program starts it (settings loaded from the hives).
    frmUnzip& Window()
    {
        if (!m_pWindow) {
            m_pWindow = std::make_unique<frmUnzip>();
            m_pWindow->show();
        }
        return *m_pWindow;
    }

    // Closes the window (saving its settings) and starts a new one, as a restart does.
    frmUnzip& Restart()
    {
        if (m_pWindow)
            m_pWindow->close();
        m_pWindow.reset();
        crvxreg::ResetHives();
        return Window();
    }

    // Waits until the window's engine call, if one runs, has ended and what follows it ran
    // (a box it shows is answered meanwhile by whoever the test set up).
    static bool WaitForCall(frmUnzip& w, int lTimeoutMs = 60000)
    {
        return QTest::qWaitFor([&w] { return !w.Busy(); }, lTimeoutMs);
    }

    // Lists sPath as the Open command does, and waits for the listing.
    static void Open(frmUnzip& w, const QString& sPath)
    {
        w.OpenArchive(sPath);
        EXPECT_TRUE(WaitForCall(w)) << sPath.toStdString();
    }

    QString WorkPath(const QString& sName) const { return m_work.filePath(sName); }

    QString WriteArchive(const QString& sName, const testzip::Archive& zip) const
    {
        const QString sPath = WorkPath(sName);
        zip.WriteTo(std::filesystem::path(QFile::encodeName(sPath).toStdString()));
        return sPath;
    }

    static QByteArray ReadFile(const QString& sPath)
    {
        QFile f(sPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Runs fnAnswer on the next modal window when it is a TDialog; closes any other one.
    template <class TDialog>
    static std::shared_ptr<guitest::ModalAnswer> AnswerDialog(std::function<void(TDialog*)> fnAnswer)
    {
        return guitest::AnswerNextModal([fnAnswer](QWidget* w) {
            if (auto* pDialog = qobject_cast<TDialog*>(w))
                fnAnswer(pDialog);
            else
                w->close();
        });
    }

    // Answers the next message box with OK, noting its icon and saving a screenshot.
    static std::shared_ptr<guitest::ModalAnswer> AnswerMessageBox(QMessageBox::Icon& eIcon,
                                                                  const QString& sScreenshot)
    {
        return guitest::AnswerNextModal([&eIcon, sScreenshot](QWidget* m) {
            if (auto* mb = qobject_cast<QMessageBox*>(m))
                eIcon = mb->icon();
            guitest::SaveScreenshot(m, sScreenshot);
            guitest::ClickButton(QStringLiteral("OK"))(m);
        });
    }

    // Clicks sButton of the next message box within lTimeoutMs, leaving every other modal
    // window (the extract-to dialog, the prompts) alone; notes its title, text and details.
    // Gives up when the returned handle is dropped.
    struct BoxSeen {
        bool bRan = false;
        QString sWindowTitle, sText, sDetails;
        QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    };
    static std::shared_ptr<BoxSeen> AnswerBox(const QString& sButton = QStringLiteral("OK"),
                                              const QString& sScreenshot = QString(), int lTimeoutMs = 8000)
    {
        auto pSeen = std::make_shared<BoxSeen>();
        auto* pTimer = new QTimer;
        auto pClock = std::make_shared<QElapsedTimer>();
        pClock->start();
        const std::weak_ptr<BoxSeen> pWeak = pSeen;
        QObject::connect(pTimer, &QTimer::timeout, [=] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const std::shared_ptr<BoxSeen> pSeen = pWeak.lock();
            if (pSeen && !pBox && pClock->elapsed() < lTimeoutMs)
                return;
            pTimer->stop();
            pTimer->deleteLater();
            if (!pBox || !pSeen)
                return;
            pSeen->bRan = true;
            pSeen->sWindowTitle = pBox->windowTitle();
            pSeen->sText = pBox->text();
            pSeen->sDetails = pBox->detailedText();
            pSeen->eIcon = pBox->icon();
            if (!sScreenshot.isEmpty())
                guitest::SaveScreenshot(pBox, sScreenshot);
            guitest::ClickButton(sButton)(pBox);
        });
        pTimer->start(10);
        return pSeen;
    }

    guitest::Watchdog m_watchdog{10000};
    QTemporaryDir m_hives{WorkRoot()};
    QTemporaryDir m_work{WorkRoot()};
    std::unique_ptr<frmUnzip> m_pWindow;
};
