// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include <map>

#include "ui/CommandIds.h"

namespace tessara {

// Supplies the status-bar and tool tip texts of the commands. CommandPrompt and CommandToolTip
// both go through CommandString, which finds the source text in Table() and translates it, and
// then cut out their own line. Translation happens on each call, so a translator installed later
// takes effect without rebuilding the table. The context "Commands" must be the same in the
// table's markers and in the translate calls, otherwise Qt finds no translation and returns the
// Japanese source text.
QString IdlePrompt() { return QCoreApplication::translate("Commands", "指定ﾌｫﾙﾀﾞ内の似た画像を探し出します"); }

namespace {

// The map is built on the first call and stays unchanged afterwards. It stores bare pointers,
// which is enough because string literals live as long as the program.
const std::map<int, const char*>& Table() {
    // QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it untranslated.
    // Ranges of commands need one entry per number here, as with the four ID_FILE_MRU_FILE1
    // entries.
    static const std::map<int, const char*> table = {
        {ID_FILE_NEW, QT_TRANSLATE_NOOP("Commands", "新規にﾃﾞｰﾀﾍﾞｰｽを作成\n新規ﾃﾞｰﾀﾍﾞｰｽ")},
        {ID_FILE_OPEN, QT_TRANSLATE_NOOP("Commands", "既存のﾃﾞｰﾀﾍﾞｰｽを開きます\n既存ﾃﾞｰﾀﾍﾞｰｽを開く")},
        {ID_FILE_SAVE, QT_TRANSLATE_NOOP("Commands", "ﾃﾞｰﾀﾍﾞｰｽを上書きして保存\n保存")},
        {ID_FILE_SAVE_AS, QT_TRANSLATE_NOOP("Commands", "ﾃﾞｰﾀﾍﾞｰｽを別名で保存します\nﾃﾞｰﾀﾍﾞｰｽを別名で保存")},
        {ID_FILE_MRU_FILE1, QT_TRANSLATE_NOOP("Commands", "このﾃﾞｰﾀﾍﾞｰｽを開く")},
        {ID_FILE_MRU_FILE1 + 1, QT_TRANSLATE_NOOP("Commands", "このﾃﾞｰﾀﾍﾞｰｽを開く")},
        {ID_FILE_MRU_FILE1 + 2, QT_TRANSLATE_NOOP("Commands", "このﾃﾞｰﾀﾍﾞｰｽを開く")},
        {ID_FILE_MRU_FILE1 + 3, QT_TRANSLATE_NOOP("Commands", "このﾃﾞｰﾀﾍﾞｰｽを開く")},
        {ID_APP_EXIT, QT_TRANSLATE_NOOP("Commands", "Pictavoを終了\n終了")},
        {ID_APP_ABOUT, QT_TRANSLATE_NOOP("Commands", "ﾌﾟﾛｸﾞﾗﾑ情報、ﾊﾞｰｼﾞｮﾝを表示\nﾊﾞｰｼﾞｮﾝ情報")},
        {ID_HELP_INDEX, QT_TRANSLATE_NOOP("Commands", "ﾍﾙﾌﾟの目次を表示\nﾍﾙﾌﾟ")},
        {ID_HELP_FINDER, QT_TRANSLATE_NOOP("Commands", "ｷｰﾜｰﾄﾞで検索\n検索")},
        {ID_VIEW_TOOLBAR_STD, QT_TRANSLATE_NOOP("Commands", "ﾂｰﾙ ﾊﾞｰの表示/非表示\nﾂｰﾙ ﾊﾞｰ")},
        {ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("Commands", "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰ")},
        {ID_SOURCE_LARGE, QT_TRANSLATE_NOOP("Commands", "元画像を大きいｱｲｺﾝで表示\n大きいｱｲｺﾝ")},
        {ID_SOURCE_LARGE + 1, QT_TRANSLATE_NOOP("Commands", "元画像を小さいｱｲｺﾝで表示\n小さいｱｲｺﾝ")},
        {ID_SOURCE_LARGE + 2, QT_TRANSLATE_NOOP("Commands", "元画像を一覧で表示\n一覧")},
        {ID_SOURCE_LARGE + 3, QT_TRANSLATE_NOOP("Commands", "元画像を詳細で表示\n詳細")},
        {ID_SOURCE_LARGE + 4, QT_TRANSLATE_NOOP("Commands", "元画像を縮小版で表示\n縮小版")},
        {ID_CAND_LARGE, QT_TRANSLATE_NOOP("Commands", "候補画像を大きいｱｲｺﾝで表示\n大きいｱｲｺﾝ")},
        {ID_CAND_LARGE + 1, QT_TRANSLATE_NOOP("Commands", "候補画像を小さいｱｲｺﾝで表示\n小さいｱｲｺﾝ")},
        {ID_CAND_LARGE + 2, QT_TRANSLATE_NOOP("Commands", "候補画像を一覧で表示\n一覧")},
        {ID_CAND_LARGE + 3, QT_TRANSLATE_NOOP("Commands", "候補画像を詳細で表示\n詳細")},
        {ID_CAND_LARGE + 4, QT_TRANSLATE_NOOP("Commands", "候補画像を縮小版で表示\n縮小版")},
        {ID_FOLDER_REGISTER, QT_TRANSLATE_NOOP("Commands", "検索するﾌｫﾙﾀﾞを登録します\nﾌｫﾙﾀﾞを登録")},
        {ID_FOLDER_UNREGISTER, QT_TRANSLATE_NOOP("Commands", "選択したﾌｫﾙﾀﾞの登録を解除\n登録を解除")},
        {ID_FOLDER_TOGGLE_SUB, QT_TRANSLATE_NOOP("Commands", "ｻﾌﾞﾌｫﾙﾀﾞを検索するかを切り替え\nｻﾌﾞﾌｫﾙﾀﾞ検索切り替え")},
        {ID_FOLDER_REFRESH, QT_TRANSLATE_NOOP("Commands", "検索ﾌｫﾙﾀﾞを更新\n検索ﾌｫﾙﾀﾞを更新")},
        {ID_FAV_EDIT, QT_TRANSLATE_NOOP("Commands", "よく検索するﾌｫﾙﾀﾞの編集\n編集")},
        {ID_FAV_DESKTOP, QT_TRANSLATE_NOOP("Commands", "ﾃﾞｽｸﾄｯﾌﾟを登録\nﾃﾞｽｸﾄｯﾌﾟ")},
        {ID_FAV_DOCUMENTS, QT_TRANSLATE_NOOP("Commands", "ﾏｲﾄﾞｷｭﾒﾝﾄを登録\nﾏｲﾄﾞｷｭﾒﾝﾄ")},
        {ID_FAV_FIRST, QT_TRANSLATE_NOOP("Commands", "ｼｮｰﾄｶｯﾄ")},
        {ID_COMPARE_START, QT_TRANSLATE_NOOP("Commands", "比較開始\n比較開始")},
        {ID_RESULT_REFRESH, QT_TRANSLATE_NOOP("Commands", "結果ﾘｽﾄを更新\n結果ﾘｽﾄを更新")},
        {ID_RESULT_DELETE, QT_TRANSLATE_NOOP("Commands", "選択ﾌｧｲﾙを削除\n選択ﾌｧｲﾙを削除")},
        {ID_GROUPS_TRASH, QT_TRANSLATE_NOOP("Commands", "各ｸﾞﾙｰﾌﾟの重複をｺﾞﾐ箱に移す\n重複をまとめてｺﾞﾐ箱へ")},
        {ID_TOOL_EXIF, QT_TRANSLATE_NOOP("Commands", "ﾃﾞｼﾞｶﾒ情報(Exif)による検索\nﾃﾞｼﾞｶﾒ情報による検索")},
        {ID_TOOL_ALIKE, QT_TRANSLATE_NOOP("Commands", "1枚の画像から似た画像を検索\n1枚の画像から検索")},
        {ID_SYSTEM_SETTINGS, QT_TRANSLATE_NOOP("Commands", "ｼｽﾃﾑ設定\nｼｽﾃﾑ設定")},
        {ID_EXPLORE, QT_TRANSLATE_NOOP("Commands", "ﾃﾞｽｸﾄｯﾌﾟのﾌｫﾙﾀﾞを開く\nｴｸｽﾌﾟﾛｰﾗの表示")},
        {ID_HOMEPAGE, QT_TRANSLATE_NOOP("Commands", "Velmoraのﾎｰﾑﾍﾟｰｼﾞを開く\nﾎｰﾑﾍﾟｰｼﾞ")},
    };
    return table;
}

}  // namespace

QString CommandString(int id) {
    // Numbers 36002 to 40096 share the entry of ID_FAV_FIRST (36001), so those commands need no
    // entries of their own. A new command numbered in that range would get this text too.
    if (id > ID_FAV_FIRST && id < ID_FAV_FIRST + 4096) id = ID_FAV_FIRST;
    auto it = Table().find(id);
    // A command without an entry yields an empty string, and so an empty prompt and tool tip.
    return it == Table().end() ? QString() : QCoreApplication::translate("Commands", it->second);
}

// Section 0 is the text before the first newline, or the whole text when there is none.
QString CommandPrompt(int id) { return CommandString(id).section(QLatin1Char('\n'), 0, 0); }

// Section 1 is empty for an entry without a newline, such as ID_FAV_FIRST, so that command has a
// prompt but no tool tip.
QString CommandToolTip(int id) { return CommandString(id).section(QLatin1Char('\n'), 1, 1); }

}  // namespace tessara
