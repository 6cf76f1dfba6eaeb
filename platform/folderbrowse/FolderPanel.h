#pragma once
// What the component places into the host's capture window: an optional line of text above
// the folder tree. It covers the capture window and follows its size, without touching
// whatever layout the host gave that window.
#include <QWidget>

class QLabel;

namespace tarnflbr {

class FolderTree;

class FolderPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FolderPanel(QWidget* pCapture);

    FolderTree* Tree() const { return m_pTree; }
    void SetPrompt(const QString& sText);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QLabel* m_pPrompt;
    FolderTree* m_pTree;
};

} // namespace tarnflbr
