#pragma once
// Drives the extract-to dialog (from a timer, while its browse runs) and the engine's prompts
// (while the window's call waits for them), and records what they showed.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace apptest {

enum class DialogClose { ExtractTo, Cancel, CloseBox };

struct ExtractAnswer {
    QString sFolder;                        // typed into the combo box and picked; empty: none
    DialogClose eClose = DialogClose::ExtractTo;
    std::optional<bool> bUseFolderNames;    // set: the box is ticked or cleared
    std::optional<bool> bOverwritePrompt;
    QString sScreenshot;                    // set: the dialog is saved under this name
};

struct ExtractSeen {
    bool bShown = false;
    QString sStartFolder;                   // the folder the tree selected at the start
    QStringList vRecentFolders;             // the combo box's list
    bool bUseFolderNames = false;           // the boxes as the dialog started
    bool bOverwritePrompt = false;
    bool bOwnerDisabled = false;            // the main window took no input meanwhile
    QString sSelectedAfterPick;
};

// Extract To after picking sFolder; closing the dialog another way without picking.
ExtractAnswer PickAndExtract(const QString& sFolder);
ExtractAnswer CloseWith(DialogClose eClose, const QString& sFolder = QString());

// Answers the next extract-to dialog that shows within a few seconds.
std::shared_ptr<ExtractSeen> AnswerExtractDialog(ExtractAnswer answer);

// Answers every overwrite and password prompt in turn with the next action of the script;
// a prompt beyond the script is cancelled. Lives until destroyed.
class PromptScript {
public:
    using Action = std::function<void(QWidget*)>;
    explicit PromptScript(std::vector<Action> vActions);
    ~PromptScript();
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    int Count() const;
    const QStringList& Questions() const; // the overwrite questions, in order
    const QStringList& PasswordPrompts() const; // the password prompts' words, in order

    // Actions for the two prompts.
    static Action Overwrite(const QString& sButton, bool bAllFiles = false);
    static Action Password(const QString& sPassword); // empty: Cancel

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace apptest
