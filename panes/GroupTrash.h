// SPDX-License-Identifier: MIT
// Moving the duplicates of every group of the last run to the trash: the
// question with the counts and the keep policy, the moves with their journal
// (the one tessara-cli restore reads), and the rows of the moved files marked
// deleted in the lists.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Groups.h"

class QCheckBox;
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
    std::vector<int> keepers;         // the kept image of each duplicate's group
};

// verify: every duplicate is also the same picture as its keeper by the
// structural check (a brightened copy below the threshold may join).
GroupTrashPlan PlanGroupTrash(const CMatchEngine& engine, int threshold, KeepPolicy keep, bool verify = true);

// Whether the engine holds a finished normal run to group.
bool CanTrashGroups(const CTessaraDoc& doc);

// The question: the counts of the chosen policy and check, OK and Cancel. The groups
// are built on a thread of their own (seconds on a large run whose pairs
// were not kept); OK waits for the counts. The engine must not change while
// the dialog is open.
class CDlgGroupTrash : public QDialog {
    Q_OBJECT
public:
    CDlgGroupTrash(QWidget* parent, const CMatchEngine& engine, int threshold);
    ~CDlgGroupTrash() override;

    KeepPolicy Policy() const;
    void SetPolicy(KeepPolicy policy);
    bool Verify() const;
    // Blocks until the counts of the chosen policy are shown.
    void WaitForPlan();
    // The plan of the chosen policy once its counts are shown.
    bool PlanReady() const { return m_ready; }
    const GroupTrashPlan& Plan() const { return m_plan; }
    QString CountText() const;

private:
    void Replan();
    void ShowPlan(int generation, GroupTrashPlan plan);

    const CMatchEngine& m_engine;
    int m_threshold;
    QComboBox* m_policy;
    QCheckBox* m_verify;
    QLabel* m_counts;
    QWidget* m_ok;
    GroupTrashPlan m_plan;
    bool m_ready = false;
    int m_generation = 0;  // of the latest plan asked for; older ones are dropped
    std::vector<std::thread> m_threads;
};

// Tests answer the question themselves (QDialog::Accepted or Rejected); a
// null hook restores the real dialog.
using GroupTrashHook = std::function<int(CDlgGroupTrash& dialog)>;
void SetGroupTrashHook(GroupTrashHook hook);

// The whole command on the document's last run. The number of files moved.
int TrashGroupDuplicates(QWidget* owner, CTessaraDoc& doc);

}  // namespace tessara
