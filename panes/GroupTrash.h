// SPDX-License-Identifier: MIT
// Moving the duplicates of every group of the last run to the trash: the
// question with the counts and the keep policy, the moves with their journal
// (the one tessara-cli restore reads), and the rows of the moved files marked
// deleted in the lists.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "engine/Groups.h"

class QComboBox;
class QLabel;
class QWidget;

namespace tessara {

class CTessaraDoc;

// What the command would move with one keep policy.
struct GroupTrashPlan {
    std::size_t groups = 0;
    std::size_t files = 0;            // in the groups, keepers included
    std::vector<int> duplicates;      // image numbers, group by group
};

GroupTrashPlan PlanGroupTrash(const CMatchEngine& engine, int threshold, KeepPolicy keep);

// Whether the engine holds a finished normal run to group.
bool CanTrashGroups(const CTessaraDoc& doc);

// The question: the counts of the chosen policy, OK and Cancel.
class CDlgGroupTrash : public QDialog {
    Q_OBJECT
public:
    CDlgGroupTrash(QWidget* parent, const CMatchEngine& engine, int threshold);

    KeepPolicy Policy() const;
    void SetPolicy(KeepPolicy policy);
    const GroupTrashPlan& Plan() const { return m_plan; }
    QString CountText() const;

private:
    void Replan();

    const CMatchEngine& m_engine;
    int m_threshold;
    QComboBox* m_policy;
    QLabel* m_counts;
    QWidget* m_ok;
    GroupTrashPlan m_plan;
};

// Tests answer the question themselves (QDialog::Accepted or Rejected); a
// null hook restores the real dialog.
using GroupTrashHook = std::function<int(CDlgGroupTrash& dialog)>;
void SetGroupTrashHook(GroupTrashHook hook);

// The whole command on the document's last run. The number of files moved.
int TrashGroupDuplicates(QWidget* owner, CTessaraDoc& doc);

}  // namespace tessara
