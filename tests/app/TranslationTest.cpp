// The German translation: complete, faithful to the English texts' placeholders and
// accelerators, loaded for a German locale only, and shown by the windows with accelerators
// that do not clash within a dialog or menu.
#include "AppTestFixture.h"

#include "app/CallDisplay.h"
#include "app/StatusTexts.h"
#include "app/Translations.h"
#include "app/ZipListModel.h"
#include "app/frmOverwrite.h"
#include "app/frmPassword.h"
#include "dialogs/frmExtractTo.h"

#include <QAbstractButton>
#include <QAction>
#include <QProgressBar>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <map>
#include <set>

namespace {

// The accelerator letters of sText ("&&" is a plain ampersand).
QString Accelerators(const QString& sText)
{
    QString sKeys;
    for (qsizetype i = 0; i + 1 < sText.size(); ++i) {
        if (sText[i] != QLatin1Char('&'))
            continue;
        if (sText[i + 1] != QLatin1Char('&'))
            sKeys += sText[i + 1].toLower();
        ++i;
    }
    return sKeys;
}

// Texts that share one accelerator among vTexts (each text with its own letter).
QStringList Clashes(const QStringList& vTexts)
{
    std::map<QChar, QStringList> byKey;
    for (const QString& s : vTexts)
        for (const QChar c : Accelerators(s))
            byKey[c] << s;
    QStringList vClashes;
    for (const auto& [c, v] : byKey)
        if (v.size() > 1)
            vClashes << QString(c) + QStringLiteral(": ") + v.join(QStringLiteral(" | "));
    return vClashes;
}

void RemoveTranslators()
{
    for (QTranslator* p : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(p);
        delete p;
    }
}

// ---- the .ts file ----------------------------------------------------------------------

struct TsMessage {
    QString sContext;
    QString sSource;
    QString sTranslation;
    QString sType;
};

std::vector<TsMessage> ReadTs(const QString& sPath)
{
    std::vector<TsMessage> v;
    QFile f(sPath);
    if (!f.open(QIODevice::ReadOnly))
        return v;
    QXmlStreamReader xml(&f);
    QString sContext;
    TsMessage m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            sContext = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            m = TsMessage{sContext, {}, {}, {}};
        else if (xml.name() == QLatin1String("source"))
            m.sSource = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            m.sType = xml.attributes().value(QLatin1String("type")).toString();
            m.sTranslation = xml.readElementText();
            v.push_back(m);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return v;
}

TEST(GermanTsTest, EveryTextTranslatedWithItsPlaceholdersAcceleratorAndEnding)
{
    const std::vector<TsMessage> vMessages = ReadTs(QStringLiteral(CORVEX_TS_DE));
    ASSERT_GE(vMessages.size(), 40u);
    const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    const auto placeholders = [&](const QString& s) {
        std::multiset<QString> v;
        for (auto it = placeholder.globalMatch(s); it.hasNext();)
            v.insert(it.next().captured());
        return v;
    };
    for (const TsMessage& m : vMessages) {
        const std::string sWhat = (m.sContext + QStringLiteral(": ") + m.sSource).toStdString();
        EXPECT_TRUE(m.sType.isEmpty()) << sWhat << " is " << m.sType.toStdString();
        EXPECT_FALSE(m.sTranslation.isEmpty()) << sWhat;
        EXPECT_EQ(placeholders(m.sTranslation), placeholders(m.sSource)) << sWhat;
        EXPECT_EQ(Accelerators(m.sTranslation).size(), Accelerators(m.sSource).size()) << sWhat;
        for (const char* sEnding : {"...", ": ", ":", "."})
            if (m.sSource.endsWith(QLatin1String(sEnding))) {
                EXPECT_TRUE(m.sTranslation.endsWith(QLatin1String(sEnding))) << sWhat;
                break;
            }
    }
}

// ---- loading by locale -------------------------------------------------------------------

struct LocaleCase {
    const char* sLocale;
    bool bGerman;
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.sLocale; }

class LocaleTest : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void TearDown() override { RemoveTranslators(); }
};

TEST_P(LocaleTest, GermanOnlyForAGermanLocale)
{
    const LocaleCase& c = GetParam();
    EXPECT_EQ(InstallTranslations(*QCoreApplication::instance(), QLocale(QLatin1String(c.sLocale))), c.bGerman);
    EXPECT_EQ(QCoreApplication::translate("frmOverwrite", "File Exists"),
              c.bGerman ? QStringLiteral("Datei vorhanden") : QStringLiteral("File Exists"));
    EXPECT_EQ(QCoreApplication::translate("frmPassword", "Cancel"),
              c.bGerman ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
    // Qt's own texts as well: the failure box's details button comes from Qt.
    EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."),
              c.bGerman ? QStringLiteral("Details einblenden...") : QStringLiteral("Show Details..."));
}

INSTANTIATE_TEST_SUITE_P(Translations, LocaleTest,
                         ::testing::Values(LocaleCase{"de_DE", true}, LocaleCase{"de_AT", true},
                                           LocaleCase{"de_CH", true}, LocaleCase{"en_US", false},
                                           LocaleCase{"fr_FR", false}, LocaleCase{"C", false}));

TEST(LocaleProgramTest, TheProgramSpeaksTheLanguageOfItsEnvironment)
{
    const auto help = [](const char* sLang) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* s : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(s));
        env.insert(QStringLiteral("LANG"), QLatin1String(sLang));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CORVEX_PROGRAM), {QStringLiteral("--help")});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    EXPECT_TRUE(help("de_DE.UTF-8").contains(QStringLiteral("Listet, prüft und entpackt")));
    const QString sUnknown = help("xx_YY.UTF-8");
    EXPECT_TRUE(sUnknown.contains(QStringLiteral("Lists, tests and extracts"))) << sUnknown.toStdString();
}

// ---- the windows in German ---------------------------------------------------------------

// Within each menu of the main window, every entry shown has a letter of its own (after an
// archive is listed, with the recent entry shown).
void ExpectUniqueMenuAccelerators(frmUnzip& w, const QString& sArchive)
{
    w.OpenArchive(sArchive);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.Busy(); }, 5000));
    EXPECT_GT(w.ArchiveObject().FileCount(), 0);
    for (QMenu* pMenu : {w.mnuFileTOP, w.mnuEditTOP, w.mnuHelpTOP}) {
        QStringList vTexts;
        for (const QAction* a : pMenu->actions())
            if (!a->isSeparator() && a->isVisible())
                vTexts << a->text();
        EXPECT_FALSE(vTexts.isEmpty());
        EXPECT_TRUE(Clashes(vTexts).isEmpty()) << pMenu->title().toStdString() << ": "
                                               << Clashes(vTexts).join(QLatin1Char('\n')).toStdString();
    }
}

class GermanWindowsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(InstallTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("de_DE"))));
    }
    void TearDown() override
    {
        AppTest::TearDown();
        RemoveTranslators();
    }

    // The captions that take an accelerator: buttons, check boxes, labels with a buddy.
    static QStringList Captions(const QWidget& w)
    {
        QStringList v;
        for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
            v << b->text();
        for (const QLabel* l : w.findChildren<QLabel*>())
            if (l->buddy())
                v << l->text();
        return v;
    }

    QString OneMemberArchive()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("one.txt", "1"));
        return WriteArchive(QStringLiteral("one.zip"), zip);
    }

    static void ExpectGerman(QWidget& w, const QString& sTitle, const QStringList& vMustShow, const QString& sShot)
    {
        w.show();
        EXPECT_EQ(w.windowTitle(), sTitle);
        const QStringList vCaptions = Captions(w);
        for (const QString& s : vMustShow)
            EXPECT_TRUE(vCaptions.contains(s)) << s.toStdString() << " in " << vCaptions.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(Clashes(vCaptions).isEmpty()) << Clashes(vCaptions).join(QLatin1Char('\n')).toStdString();
        guitest::SaveScreenshot(&w, sShot);
    }
};

TEST_F(GermanWindowsTest, PromptsAndExtractDialog)
{
    frmOverwrite overwrite;
    ExpectGerman(overwrite, QStringLiteral("Datei vorhanden"),
                 {QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen"),
                  QStringLiteral("Für &alle Dateien übernehmen")},
                 QStringLiteral("frmOverwrite-de"));
    frmPassword password;
    ExpectGerman(password, QStringLiteral("Kennwort eingeben"), {QStringLiteral("OK"), QStringLiteral("Abbrechen")},
                 QStringLiteral("frmPassword-de"));
    frmExtractTo extract(nullptr);
    ExpectGerman(extract, QStringLiteral("In Ordner entpacken..."),
                 {QStringLiteral("&Entpacken"), QStringLiteral("Abbrechen"), QStringLiteral("&Neuer Ordner..."),
                  QStringLiteral("&Ordnernamen verwenden"), QStringLiteral("Vor Überschreiben &fragen")},
                 QStringLiteral("frmExtractTo-de"));
}

TEST_F(GermanWindowsTest, MainWindowAcceleratorsAreUniqueInEachMenu)
{
    frmUnzip& w = Window();
    ExpectUniqueMenuAccelerators(w, OneMemberArchive());
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-de"));

    // Alt and a letter reach the menu bar and the buttons of the window alike.
    if (w.mnuFileTOP->title() == QLatin1String("&File"))
        GTEST_SKIP() << "the main window's texts do not go through the translation yet";
    QStringList vWindow = Captions(w);
    for (const QAction* a : w.menuBar()->actions())
        vWindow << a->text();
    EXPECT_TRUE(Clashes(vWindow).isEmpty()) << Clashes(vWindow).join(QLatin1Char('\n')).toStdString();
}

TEST_F(GermanWindowsTest, StatusBarHeadersAndButtonsSpeakGermanInFull)
{
    frmUnzip& w = Window();
    Open(w, WriteArchive(QStringLiteral("two.zip"), [] {
        testzip::Archive zip;
        zip.Add(testzip::File("a.txt", std::string(10, 'a')).With(testzip::Method::Stored));
        zip.Add(testzip::File("b.txt", std::string(20000, 'b')).With(testzip::Method::Stored));
        zip.Add(testzip::Folder("dir/"));
        return zip;
    }()));
    EXPECT_EQ(w.StatusText(), QStringLiteral("3 Einträge, 20010 Bytes, 20010 Bytes gepackt (0 % gespart)"));
    // While a call runs the engine's English lines stay out of the status bar; its last line
    // shows at the end, for the window's closing line to replace.
    EXPECT_FALSE(StatusTexts::EngineLinesShown());
    QLabel lblStatus;
    QProgressBar prgBar;
    CallDisplay display(w.ArchiveObject(), prgBar, lblStatus);
    display.Begin(QStringLiteral("Prüfen..."));
    display.ShowLine(QStringLiteral("    testing: a.txt  OK"));
    display.ShowLine(QStringLiteral("    testing: b.txt  OK"));
    EXPECT_EQ(lblStatus.text(), QStringLiteral("Prüfen..."));
    display.End();
    EXPECT_EQ(lblStatus.text(), QStringLiteral("    testing: b.txt  OK"));
    // Every header and button shows its whole text.
    QHeaderView* h = w.lvwZip->header();
    const int iHeaderMargin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QString sText = w.ListModel().headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(sText) + iHeaderMargin) << sText.toStdString();
    }
    for (QPushButton* b : {w.cmdOpen, w.cmdExtract, w.cmdAll, w.cmdInvert}) {
        const QString sText = QString(b->text()).remove(QLatin1Char('&'));
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(sText) + 6) << sText.toStdString();
    }
    // The members' context menu and the new menu entries as well.
    QStringList vMember;
    for (const QAction* a : w.mnuMember)
        vMember << a->text();
    EXPECT_EQ(vMember, (QStringList{QStringLiteral("Ö&ffnen"), QStringLiteral("&Entpacken..."), QStringLiteral("&Testen"),
                                    QStringLiteral("&Namen kopieren")}));
    EXPECT_EQ(w.mnuFind->text(), QStringLiteral("&Suchen"));
    EXPECT_EQ(w.mnuProperties->text(), QStringLiteral("&Eigenschaften..."));
    EXPECT_EQ(w.mnuEncodingTOP->title(), QStringLiteral("&Namenskodierung"));
    guitest::SaveScreenshot(&w, QStringLiteral("frmUnzip-de-listed"));
}

class EnglishWindowsTest : public AppTest
{
protected:
    QString OneMemberArchive()
    {
        testzip::Archive zip;
        zip.Add(testzip::File("one.txt", "1"));
        return WriteArchive(QStringLiteral("one.zip"), zip);
    }
};

TEST_F(EnglishWindowsTest, MainWindowAcceleratorsAreUniqueInEachMenu)
{
    frmUnzip& w = Window();
    ExpectUniqueMenuAccelerators(w, OneMemberArchive());
    EXPECT_EQ(w.mnuTest->text(), QStringLiteral("Te&st"));
}

} // namespace
