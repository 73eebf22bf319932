/*
 * Maps command ids to their user-visible texts. An entry holds a prompt and, in most cases, a
 * short name after a newline; CommandString finds the entry and CommandPromptEnd finds where its
 * prompt stops. Both return pointers into string literals, so nothing is copied or freed and the
 * results stay valid for the whole run. An unknown id gives an empty string and not null, so the
 * result of the first function can go straight into the second.
 */
#include <cstring>
#include <map>

#include "app/CommandIds.h"

namespace tessara {

const char kIdlePrompt[] = "指定ﾌｫﾙﾀﾞ内の似た画像を探し出します";

namespace {

const std::map<int, const char*>& Table() {
    // Built on the first call and kept, so a lookup during the start-up of other static objects
    // still finds a complete table.
    static const std::map<int, const char*> table = {
        {ID_FILE_NEW, "新規にﾃﾞｰﾀﾍﾞｰｽを作成\n新規ﾃﾞｰﾀﾍﾞｰｽ"},
        {ID_FILE_OPEN, "既存のﾃﾞｰﾀﾍﾞｰｽを開きます\n既存ﾃﾞｰﾀﾍﾞｰｽを開く"},
        {ID_FILE_SAVE, "ﾃﾞｰﾀﾍﾞｰｽを上書きして保存\n保存"},
        {ID_FILE_SAVE_AS, "ﾃﾞｰﾀﾍﾞｰｽを別名で保存します\nﾃﾞｰﾀﾍﾞｰｽを別名で保存"},
        {ID_FILE_MRU_FILE1, "このﾃﾞｰﾀﾍﾞｰｽを開く"},
        {ID_FILE_MRU_FILE1 + 1, "このﾃﾞｰﾀﾍﾞｰｽを開く"},
        {ID_FILE_MRU_FILE1 + 2, "このﾃﾞｰﾀﾍﾞｰｽを開く"},
        {ID_FILE_MRU_FILE1 + 3, "このﾃﾞｰﾀﾍﾞｰｽを開く"},
        {ID_APP_EXIT, "Pictavoを終了\n終了"},
        {ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑ情報、ﾊﾞｰｼﾞｮﾝを表示\nﾊﾞｰｼﾞｮﾝ情報"},
        {ID_HELP_INDEX, "ﾍﾙﾌﾟの目次を表示\nﾍﾙﾌﾟ"},
        {ID_HELP_FINDER, "ｷｰﾜｰﾄﾞで検索\n検索"},
        {ID_VIEW_TOOLBAR_STD, "ﾂｰﾙ ﾊﾞｰの表示/非表示\nﾂｰﾙ ﾊﾞｰ"},
        {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰ"},
        {ID_SOURCE_LARGE, "元画像を大きいｱｲｺﾝで表示\n大きいｱｲｺﾝ"},
        {ID_SOURCE_LARGE + 1, "元画像を小さいｱｲｺﾝで表示\n小さいｱｲｺﾝ"},
        {ID_SOURCE_LARGE + 2, "元画像を一覧で表示\n一覧"},
        {ID_SOURCE_LARGE + 3, "元画像を詳細で表示\n詳細"},
        {ID_SOURCE_LARGE + 4, "元画像を縮小版で表示\n縮小版"},
        {ID_CAND_LARGE, "候補画像を大きいｱｲｺﾝで表示\n大きいｱｲｺﾝ"},
        {ID_CAND_LARGE + 1, "候補画像を小さいｱｲｺﾝで表示\n小さいｱｲｺﾝ"},
        {ID_CAND_LARGE + 2, "候補画像を一覧で表示\n一覧"},
        {ID_CAND_LARGE + 3, "候補画像を詳細で表示\n詳細"},
        {ID_CAND_LARGE + 4, "候補画像を縮小版で表示\n縮小版"},
        {ID_FOLDER_REGISTER, "検索するﾌｫﾙﾀﾞを登録します\nﾌｫﾙﾀﾞを登録"},
        {ID_FOLDER_UNREGISTER, "選択したﾌｫﾙﾀﾞの登録を解除\n登録を解除"},
        {ID_FOLDER_TOGGLE_SUB, "ｻﾌﾞﾌｫﾙﾀﾞを検索するかを切り替え\nｻﾌﾞﾌｫﾙﾀﾞ検索切り替え"},
        {ID_FOLDER_REFRESH, "検索ﾌｫﾙﾀﾞを更新\n検索ﾌｫﾙﾀﾞを更新"},
        {ID_FAV_EDIT, "よく検索するﾌｫﾙﾀﾞの編集\n編集"},
        {ID_FAV_DESKTOP, "ﾃﾞｽｸﾄｯﾌﾟを登録\nﾃﾞｽｸﾄｯﾌﾟ"},
        {ID_FAV_DOCUMENTS, "ﾏｲﾄﾞｷｭﾒﾝﾄを登録\nﾏｲﾄﾞｷｭﾒﾝﾄ"},
        {ID_FAV_FIRST, "ｼｮｰﾄｶｯﾄ"},
        {ID_COMPARE_START, "比較開始\n比較開始"},
        {ID_RESULT_REFRESH, "結果ﾘｽﾄを更新\n結果ﾘｽﾄを更新"},
        {ID_RESULT_DELETE, "選択ﾌｧｲﾙを削除\n選択ﾌｧｲﾙを削除"},
        {ID_TOOL_EXIF, "ﾃﾞｼﾞｶﾒ情報(Exif)による検索\nﾃﾞｼﾞｶﾒ情報による検索"},
        {ID_TOOL_ALIKE, "1枚の画像から似た画像を検索\n1枚の画像から検索"},
        {ID_SYSTEM_SETTINGS, "ｼｽﾃﾑ設定\nｼｽﾃﾑ設定"},
        {ID_EXPLORE, "ﾃﾞｽｸﾄｯﾌﾟのﾌｫﾙﾀﾞを開く\nｴｸｽﾌﾟﾛｰﾗの表示"},
        {ID_HOMEPAGE, "Velmoraのﾎｰﾑﾍﾟｰｼﾞを開く\nﾎｰﾑﾍﾟｰｼﾞ"},
    };
    return table;
}

}  // namespace

const char* CommandString(int id) {
    // All favourite entries share the text of ID_FAV_FIRST. ID_FAV_FIRST + 7 is mapped to it, and
    // so is + 4095, the last one; + 4096 is looked up as it stands.
    if (id > ID_FAV_FIRST && id < ID_FAV_FIRST + 4096) id = ID_FAV_FIRST;
    auto it = Table().find(id);
    return it == Table().end() ? "" : it->second;
}

// The prompt is the range from s up to the returned pointer. For a text with a newline that is the
// newline itself; for one without, such as the recent file entries, it is the terminating zero, so
// the whole text is the prompt. s must not be null.
const char* CommandPromptEnd(const char* s) {
    const char* nl = std::strchr(s, '\n');
    return nl ? nl : s + std::strlen(s);
}

}  // namespace tessara
