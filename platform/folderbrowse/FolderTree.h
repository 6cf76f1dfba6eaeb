#pragma once
// The tree of folders: the home folder and '/' as tops, each level listed when it is first
// opened, hidden folders left out unless a path asks for one.
#include <QCollator>
#include <QFileIconProvider>
#include <QTreeWidget>
#include <functional>

namespace tarnflbr {

class FolderTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit FolderTree(QWidget* pParent = nullptr);

    // Called for every change of the selected folder, with its absolute path.
    void SetSelectionHandler(std::function<void(const QString&)> fnHandler);
    // Called when the user presses Esc in the tree.
    void SetEscapeHandler(std::function<void()> fnHandler);

    // Selects the folder sPath names (relative to the current folder when not absolute),
    // opening its ancestors; with bExpand it opens the folder too. False when sPath names no
    // existing folder; the selection is then unchanged.
    bool SelectPath(const QString& sPath, bool bExpand);

    // The selected folder's absolute path, empty when none is selected.
    QString CurrentPath() const;

    static QString ItemPath(const QTreeWidgetItem* pItem);
    static bool IsFilled(const QTreeWidgetItem* pItem);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    QTreeWidgetItem* AddTop(const QString& sPath, const QString& sText, QAbstractFileIconProvider::IconType eIcon);
    QTreeWidgetItem* NewItem(const QString& sPath, const QString& sName) const;
    void Fill(QTreeWidgetItem* pItem);
    QTreeWidgetItem* ChildNamed(QTreeWidgetItem* pParent, const QString& sName);

    QFileIconProvider m_oIcons;
    QIcon m_oFolderIcon;
    QCollator m_oCollator;
    std::function<void(const QString&)> m_fnSelection;
    std::function<void()> m_fnEscape;
};

} // namespace tarnflbr
