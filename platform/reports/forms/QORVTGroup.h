#pragma once
// The sale-point tree: the node's groups under their owners, each with a
// tick box; ticking a group ticks the groups under it (and not the one above).

#include <QTreeWidget>

#include <string>

#include "GroupTree.h"

namespace qor::reports {

class TQORVTGroup : public QTreeWidget {
    Q_OBJECT
public:
    explicit TQORVTGroup(QWidget* parent = nullptr);

    // The captions after the head centre's and the branch centres' names,
    // and whether those groups show as nodes of their own.
    void SetHeadCenterCaption(const std::string& caption) { options_.headCaption = caption; }
    void SetBranchCenterCaption(const std::string& caption) { options_.branchCaption = caption; }
    void SetShowHeadCenter(bool show) { options_.showHead = show; }
    void SetShowBranchCenter(bool show) { options_.showBranches = show; }

    // Reads the login node's groups through the pipe and fills the tree.
    void ShowGroups(const std::string& context, const std::string& nodeCode);
    void SetGroups(const std::vector<TGroupNode>& roots);

    // The ticked groups in tree order; nullptr after the last.
    QTreeWidgetItem* GetFirstSelected();
    QTreeWidgetItem* GetNextSelected(QTreeWidgetItem* after);
    static std::string GetGroupCode(const QTreeWidgetItem* node);
    static std::string GetGroupCName(const QTreeWidgetItem* node);
    // The item of a group code, for tests and callers that tick by code.
    QTreeWidgetItem* FindGroup(const std::string& code) const;

private:
    QTreeWidgetItem* NextTicked(QTreeWidgetItem* from, bool includeFrom);
    TGroupTreeOptions options_;
};

}  // namespace qor::reports
