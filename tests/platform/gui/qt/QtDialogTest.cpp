// The boxes and dialogs of the window: the parser's message box, the About box, the file dialog's
// folder and filters.
#include "QtWindowFixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <optional>

#include "res/ProgramResources.h"
#include "res/Resource.h"

namespace {

TEST_F(QtWindow, ABrokenFileGivesTheParsersMessageInAWarningBox)
{
    const auto file = m_files.Write("broken.xml", "<open>\n  <unclosed>\n</open>\n");
    std::vector<std::string> texts;
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        m_ui->SetDialogHook([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            // A failed ASSERT leaves only this lambda, not the test; the count of texts after Run
            // catches a box that never got past here.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Error Loading XML"));
            EXPECT_EQ(box->parentWidget(), &window);
            texts.push_back(box->text().toStdString());
            EXPECT_EQ(box->buttons().size(), 1);
            SaveScreenshot(dialog, "parse-error");
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        OpenThroughMenu(window, file);
        EXPECT_EQ(ShownRows(*window.TreeView()), "");
        EXPECT_TRUE(window.isVisible());
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find('\r'), std::string::npos) << "the line break is the box's own";
    EXPECT_NE(texts[0].find("on line 3, position"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("\nReason: "), std::string::npos) << texts[0];
}

TEST_F(QtWindow, TheAboutBoxShowsTheIconAndTextsAndClosesWithOk)
{
    int shown = 0;
    Run({}, [&](CQtMainWindow& window) {
        m_ui->SetDialogHook([&](QDialog& dialog) {
            ++shown;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Tarnquill"));
            EXPECT_TRUE(dialog.isModal());
            EXPECT_EQ(dialog.parentWidget(), &window);
            std::vector<std::string> texts;
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
            EXPECT_EQ(texts, (std::vector<std::string>{"Tarnquill Version 1.0", CString(kCopyrightNotice).ToUtf8()}));
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is not cut";
            }
            auto* icon = dialog.findChild<QLabel*>(QStringLiteral("icon"));
            ASSERT_NE(icon, nullptr);
            const QPixmap picture = icon->pixmap();
            // Compares the logical size, so a 64 by 64 pixmap at a pixel ratio of 2 also counts as
            // 32 by 32.
            EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(32, 32));
            // Centred over the main window.
            const QPoint offset = dialog.geometry().center() - window.geometry().center();
            // Leaves room for rounding: integer centres can be one pixel off in each direction,
            // and 1 + 1 is 2.
            EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            ASSERT_EQ(buttons->buttons().size(), 1);
            SaveScreenshot(dialog, "about-box");
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible()) << "OK ended the dialog";
        });
        window.MenuAction(ID_APP_ABOUT)->trigger();
        // The trigger returns only once the modal dialog has ended, so the counter is already up
        // to date.
        EXPECT_EQ(shown, 1);
        // The question-mark button sends the same command.
        window.ButtonAction(ID_APP_ABOUT)->trigger();
        EXPECT_EQ(shown, 2);
    });
}

TEST_F(QtWindow, EscapeClosesTheAboutBoxThroughTheFrameworksCancel)
{
    int shown = 0;
    Run({}, [&](CQtMainWindow& window) {
        m_ui->SetDialogHook([&](QDialog& dialog) {
            ++shown;
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
        });
        window.MenuAction(ID_APP_ABOUT)->trigger();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(window.isVisible());
    });
}

TEST_F(QtWindow, ABoxNobodyAnswersIsCancelledInsteadOfWaiting)
{
    // The hook returns with the box still open. The backend then has to end it and pick an answer
    // the buttons allow: IDNO for a Yes/No box, which has no Cancel, and IDOK where OK is the only
    // button.
    m_ui->SetDialogHook([](QDialog&) {});
    EXPECT_EQ(m_ui->ShowMessageBox(nullptr, CString(u"Go on?"), CString(u"Question"), MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(m_ui->ShowMessageBox(nullptr, CString(u"Note"), CString(u"Note"), MB_OK), IDOK);
}

TEST_F(QtWindow, MessageBoxButtonsGiveTheirAnswers)
{
    struct Case {
        UINT type;
        QMessageBox::StandardButton press;
        int answer;
    };
    // The last row presses No in a box that also has Cancel, so its IDNO comes from the button and
    // not from a cancelled box.
    for (const Case& c : {Case{MB_OK, QMessageBox::Ok, IDOK}, Case{MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
                          Case{MB_YESNO, QMessageBox::Yes, IDYES}, Case{MB_YESNOCANCEL, QMessageBox::No, IDNO}}) {
        // Replaces the hook of the previous pass. Capturing c by reference holds because the hook
        // runs inside the ShowMessageBox call of the same pass.
        m_ui->SetDialogHook([&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->button(c.press), nullptr) << c.type;
            box->button(c.press)->click();
        });
        EXPECT_EQ(m_ui->ShowMessageBox(nullptr, CString(u"text"), CString(u"caption"), c.type), c.answer) << c.type;
    }
}

// Three openings record their starting folder. The first starts in shown, the folder of the loaded
// file, and chooses picked/two.svg. The second follows a New, so only the remembered folder is
// left to start in. The third belongs to another run of the program and must find picked again.
TEST_F(QtWindow, TheOpenDialogStartsInTheShownFilesFolderElseTheLastOneAndOffersXmlFilesFirst)
{
    std::filesystem::create_directories(m_files.Path() / "shown");
    std::filesystem::create_directories(m_files.Path() / "picked");
    const auto shown = m_files.Write("shown/one.xml", "<one/>");
    const auto picked = m_files.Write("picked/two.svg", "<svg/>");
    // With no answerer in place the QFileDialog itself comes to the dialog hook, where its folder
    // and filters can be read.
    m_ui->SetFileDialogAnswerer(nullptr);
    std::vector<std::string> folders;
    QStringList filters;
    std::optional<std::filesystem::path> choice;
    m_ui->SetDialogHook([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        folders.push_back(files->directory().absolutePath().toStdString());
        filters = files->nameFilters();
        // Without a choice the dialog is left unanswered and ends as cancelled; its folder has
        // been noted by then.
        if (!choice) return;
        files->selectFile(QString::fromStdString(choice->string()));
        dialog.accept();  // QFileDialog::accept, through the dialog
    });
    auto open = [&](CQtMainWindow& window, std::optional<std::filesystem::path> answer) {
        // Set before the trigger, because the hook reads choice while the dialog is up.
        choice = std::move(answer);
        window.MenuAction(ID_FILE_OPEN)->trigger();
    };
    Run({shown}, [&](CQtMainWindow& window) {
        TestModel(window);
        open(window, picked);
        EXPECT_EQ(ShownRows(*window.TreeView()), "0 svg\n");
        // Drops the shown file. Otherwise the next dialog would start in picked merely because
        // two.svg lies there, and the remembered folder would go untested.
        window.ButtonAction(ID_FILE_NEW)->trigger();
        open(window, std::nullopt);
    });
    Run({}, [&](CQtMainWindow& window) {
        TestModel(window);
        open(window, std::nullopt);
    });
    EXPECT_EQ(folders,
              (std::vector<std::string>{(m_files.Path() / "shown").string(), (m_files.Path() / "picked").string(),
                                        (m_files.Path() / "picked").string()}))
        << "the shown file's folder, then the last one, also after a restart";
    // The hook overwrites filters each time, so these checks see the list of the last dialog,
    // opened with no file shown.
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(
        filters[0].startsWith(QStringLiteral("XML files (*.xml *.xsd *.xsl *.xslt *.svg *.rss *.atom *.xhtml ")))
        << filters[0].toStdString();
    for (const char* pattern : {"*.kml", "*.gpx", "*.plist", "*.csproj", "*.config"})
        EXPECT_TRUE(filters[0].contains(QString::fromLatin1(pattern))) << pattern;
    EXPECT_EQ(filters[1], QStringLiteral("All files (*)"));
}

}  // namespace
