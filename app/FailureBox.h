#pragma once
// The box after an extraction or a test that did not simply succeed. It tells apart members
// that failed (damaged, unwritable, unsupported: a warning), members skipped because the user
// declined (Cancel at the password prompt) and existing files kept because "Overwrite Prompt"
// was off (both only information), and lists each member with the engine's reason.
#include <QString>
#include <cstdint>

class MemberTally;
class QWidget;

struct FailureBoxText {
    bool bWarning = false;
    QString sText;     // one sentence per kind
    QString sDetails;  // "name: reason" per member
};

// Nothing to say (empty sText): every member went well, or the only ones that did not were
// answered No in the File Exists question or cut short by a stop. lResult: the engine's,
// which names a problem the members do not show (an archive that cannot be read).
FailureBoxText FailureText(const MemberTally& tTally, int32_t lResult, bool bTest);

// Shows the box when there is something to say; true when it was shown.
bool ShowFailureBox(QWidget* pOwner, const MemberTally& tTally, int32_t lResult, bool bTest);
