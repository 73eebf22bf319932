<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>Commands</name>
    <message>
        <source>指定ﾌｫﾙﾀﾞ内の似た画像を探し出します</source>
        <translation>Finds similar pictures in the chosen folders</translation>
    </message>
    <message>
        <source>新規にﾃﾞｰﾀﾍﾞｰｽを作成
新規ﾃﾞｰﾀﾍﾞｰｽ</source>
        <translation>Create a new database
New Database</translation>
    </message>
    <message>
        <source>既存のﾃﾞｰﾀﾍﾞｰｽを開きます
既存ﾃﾞｰﾀﾍﾞｰｽを開く</source>
        <translation>Open an existing database
Open Database</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを上書きして保存
保存</source>
        <translation>Save the database
Save</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを別名で保存します
ﾃﾞｰﾀﾍﾞｰｽを別名で保存</source>
        <translation>Save the database under a new name
Save Database As</translation>
    </message>
    <message>
        <source>このﾃﾞｰﾀﾍﾞｰｽを開く</source>
        <translation>Open this database</translation>
    </message>
    <message>
        <source>Pictavoを終了
終了</source>
        <translation>Quit Pictavo
Quit</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑ情報、ﾊﾞｰｼﾞｮﾝを表示
ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>Show the program information and version
About</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟの目次を表示
ﾍﾙﾌﾟ</source>
        <translation>Show the help contents
Help</translation>
    </message>
    <message>
        <source>ｷｰﾜｰﾄﾞで検索
検索</source>
        <translation>Search the help by keyword
Search Help</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰの表示/非表示
ﾂｰﾙ ﾊﾞｰ</source>
        <translation>Show or hide the toolbar
Toolbar</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示
ｽﾃｰﾀｽ ﾊﾞｰ</source>
        <translation>Show or hide the status bar
Status Bar</translation>
    </message>
    <message>
        <source>元画像を大きいｱｲｺﾝで表示
大きいｱｲｺﾝ</source>
        <translation>Show the source pictures as large icons
Large Icons</translation>
    </message>
    <message>
        <source>元画像を小さいｱｲｺﾝで表示
小さいｱｲｺﾝ</source>
        <translation>Show the source pictures as small icons
Small Icons</translation>
    </message>
    <message>
        <source>元画像を一覧で表示
一覧</source>
        <translation>Show the source pictures as a list
List</translation>
    </message>
    <message>
        <source>元画像を詳細で表示
詳細</source>
        <translation>Show the source pictures with details
Details</translation>
    </message>
    <message>
        <source>元画像を縮小版で表示
縮小版</source>
        <translation>Show the source pictures as thumbnails
Thumbnails</translation>
    </message>
    <message>
        <source>候補画像を大きいｱｲｺﾝで表示
大きいｱｲｺﾝ</source>
        <translation>Show the candidates as large icons
Large Icons</translation>
    </message>
    <message>
        <source>候補画像を小さいｱｲｺﾝで表示
小さいｱｲｺﾝ</source>
        <translation>Show the candidates as small icons
Small Icons</translation>
    </message>
    <message>
        <source>候補画像を一覧で表示
一覧</source>
        <translation>Show the candidates as a list
List</translation>
    </message>
    <message>
        <source>候補画像を詳細で表示
詳細</source>
        <translation>Show the candidates with details
Details</translation>
    </message>
    <message>
        <source>候補画像を縮小版で表示
縮小版</source>
        <translation>Show the candidates as thumbnails
Thumbnails</translation>
    </message>
    <message>
        <source>検索するﾌｫﾙﾀﾞを登録します
ﾌｫﾙﾀﾞを登録</source>
        <translation>Add a folder to search
Add Folder</translation>
    </message>
    <message>
        <source>選択したﾌｫﾙﾀﾞの登録を解除
登録を解除</source>
        <translation>Remove the selected folder
Remove Folder</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞを検索するかを切り替え
ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え</source>
        <translation>Search the subfolders or not
Toggle Subfolders</translation>
    </message>
    <message>
        <source>検索ﾌｫﾙﾀﾞを更新
検索ﾌｫﾙﾀﾞを更新</source>
        <translation>Refresh the search folders
Refresh Folders</translation>
    </message>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞの編集
編集</source>
        <translation>Edit the favourite folders
Edit</translation>
    </message>
    <message>
        <source>ﾃﾞｽｸﾄｯﾌﾟを登録
ﾃﾞｽｸﾄｯﾌﾟ</source>
        <translation>Add the desktop
Desktop</translation>
    </message>
    <message>
        <source>ﾏｲﾄﾞｷｭﾒﾝﾄを登録
ﾏｲﾄﾞｷｭﾒﾝﾄ</source>
        <translation>Add the documents folder
Documents</translation>
    </message>
    <message>
        <source>ｼｮｰﾄｶｯﾄ</source>
        <translation>Shortcut</translation>
    </message>
    <message>
        <source>比較開始
比較開始</source>
        <translation>Start comparing
Start Comparing</translation>
    </message>
    <message>
        <source>結果ﾘｽﾄを更新
結果ﾘｽﾄを更新</source>
        <translation>Refresh the result list
Refresh Results</translation>
    </message>
    <message>
        <source>選択ﾌｧｲﾙを削除
選択ﾌｧｲﾙを削除</source>
        <translation>Delete the selected files
Delete Selected Files</translation>
    </message>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報(Exif)による検索
ﾃﾞｼﾞｶﾒ情報による検索</source>
        <translation>Search by camera information (Exif)
Search by Camera Information</translation>
    </message>
    <message>
        <source>1枚の画像から似た画像を検索
1枚の画像から検索</source>
        <translation>Find pictures similar to one picture
Search from One Picture</translation>
    </message>
    <message>
        <source>ｼｽﾃﾑ設定
ｼｽﾃﾑ設定</source>
        <translation>System settings
Settings</translation>
    </message>
    <message>
        <source>ﾃﾞｽｸﾄｯﾌﾟのﾌｫﾙﾀﾞを開く
ｴｸｽﾌﾟﾛｰﾗの表示</source>
        <translation>Open the desktop folder
File Manager</translation>
    </message>
    <message>
        <source>Velmoraのﾎｰﾑﾍﾟｰｼﾞを開く
ﾎｰﾑﾍﾟｰｼﾞ</source>
        <translation>Open the Velmora home page
Home Page</translation>
    </message>
    <message>
        <source>各ｸﾞﾙｰﾌﾟの重複をｺﾞﾐ箱に移す
重複をまとめてｺﾞﾐ箱へ</source>
        <translation>Move the duplicates of every group to the trash
Duplicates to Trash</translation>
    </message>
</context>
<context>
    <name>ShellOps</name>
    <message>
        <source>選択されたﾌｧｲﾙをｺﾞﾐ箱に移してよろしいですか？？</source>
        <translation>Move the selected files to the trash?</translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱移動に失敗...?</source>
        <translation>Could not move to the trash.</translation>
    </message>
</context>
<context>
    <name>ToolWindows</name>
    <message>
        <source>全てのﾌｧｲﾙ</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>JPEGﾌｧｲﾙ</source>
        <translation>JPEG files</translation>
    </message>
    <message>
        <source>全ての読込可能画像</source>
        <translation>All readable pictures</translation>
    </message>
    <message>
        <source>%1ファイル</source>
        <translation>%1 files</translation>
    </message>
</context>
<context>
    <name>tessara::CAboutDlg</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Pictavo</translation>
    </message>
    <message>
        <source>Pictavo&#x3000;ﾊﾞｰｼﾞｮﾝ 4.3</source>
        <translation>Pictavo version 4.3</translation>
    </message>
</context>
<context>
    <name>tessara::CConfigView</name>
    <message>
        <source>低</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>一致率</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>％</source>
        <translation>%</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>↓検索ﾌｫﾙﾀﾞの更新</source>
        <translation>↓Refresh Folders</translation>
    </message>
    <message>
        <source>↑結果ﾘｽﾄの更新</source>
        <translation>↑Refresh Results</translation>
    </message>
    <message>
        <source>検索種類</source>
        <translation>Files to search</translation>
    </message>
    <message>
        <source>形状判定を強くする（多少速度遅い）</source>
        <translation>Stricter shape match (slower)</translation>
    </message>
    <message>
        <source>☆ﾐ&#x3000;-&#x3000;元画像&#x3000;-&#x3000;☆ﾐ</source>
        <translation>☆ - Source - ☆</translation>
    </message>
    <message>
        <source>☆ﾐ&#x3000;-&#x3000;候補画像&#x3000;-&#x3000;☆ﾐ</source>
        <translation>☆ - Candidate - ☆</translation>
    </message>
    <message>
        <source>項目名</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>情報</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>拡張子指定</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>全てのﾌｧｲﾙ</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>検索しない拡張子</source>
        <translation>Skip extensions</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgCompareProgress</name>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgExif</name>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報(Exif)による画像検索ｳｨﾝﾄﾞｩ</source>
        <translation>Search by Camera Information (Exif)</translation>
    </message>
    <message>
        <source>検索開始</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>画像を表示</source>
        <translation>Show Picture</translation>
    </message>
    <message>
        <source>ﾘｽﾄ消去</source>
        <translation>Clear List</translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱に移動</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>表示切替</source>
        <translation>View</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>検出した画像</source>
        <translation>Matching</translation>
    </message>
    <message>
        <source>検出できない画像</source>
        <translation>Not matching</translation>
    </message>
    <message>
        <source>～</source>
        <translation>to</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>s</translation>
    </message>
    <message>
        <source>発光</source>
        <translation>Fired</translation>
    </message>
    <message>
        <source>ｵﾌ</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>ﾋｯﾄ</source>
        <translation>Hit</translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>ﾒｰｶｰ</source>
        <translation>Make</translation>
    </message>
    <message>
        <source>機種</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>撮影日</source>
        <translation>Date Taken</translation>
    </message>
    <message>
        <source>露出時間(秒)</source>
        <translation>Exposure (s)</translation>
    </message>
    <message>
        <source>ﾌﾗｯｼｭ</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>ISO感度</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>製造ﾒｰｶｰが空白です</source>
        <translation>The maker is empty.</translation>
    </message>
    <message>
        <source>ｶﾒﾗの機種が空白です</source>
        <translation>The camera model is empty.</translation>
    </message>
    <message>
        <source>露出時間が空白です</source>
        <translation>The exposure time is empty.</translation>
    </message>
    <message>
        <source>ISO感度が空白です</source>
        <translation>The ISO speed is empty.</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸ探索中</source>
        <translation>Searching the disk</translation>
    </message>
    <message>
        <source>%1％&#x3000;終了しました...</source>
        <translation>%1% done...</translation>
    </message>
    <message>
        <source>検出</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>検出無し</source>
        <translation>No match</translation>
    </message>
    <message>
        <source>Exifなし</source>
        <translation>No Exif</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが選択されていません。</source>
        <translation>No file is selected.</translation>
    </message>
    <message>
        <source>検索するﾌｧｲﾙが見あたりません。検索するﾌｫﾙﾀﾞを登録して検索設定を見直して下さい。</source>
        <translation>There are no files to search. Add a folder to search and check the search settings.</translation>
    </message>
    <message>
        <source>ﾃﾞｼﾞｶﾒで撮影された画像を全て検索（Exifが検出される画像）</source>
        <translation>All pictures from a camera (pictures with Exif)</translation>
    </message>
    <message>
        <source>製造ﾒｰｶｰ</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>露出時間</source>
        <translation>Exposure time</translation>
    </message>
    <message>
        <source>大きいｱｲｺﾝ(&amp;G)</source>
        <translation>Lar&amp;ge Icons</translation>
    </message>
    <message>
        <source>小さいｱｲｺﾝ(&amp;M)</source>
        <translation>S&amp;mall Icons</translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>縮小版(&amp;H)</source>
        <translation>T&amp;humbnails</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgExifProgress</name>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報の検証中</source>
        <translation>Reading Camera Information</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgFavFolders</name>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞの編集</source>
        <translation>Edit Favourite Folders</translation>
    </message>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞ</source>
        <translation>Favourite folder</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索</source>
        <translation>Subfolders</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索切替</source>
        <translation>Toggle Subfolders</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞ選択</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>同じ名前ですでに登録されています。</source>
        <translation>This folder is already in the list.</translation>
    </message>
    <message>
        <source>する</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>しない</source>
        <translation>No</translation>
    </message>
    <message>
        <source>文字列が選択されていません。</source>
        <translation>Nothing is selected.</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgFindJpeg</name>
    <message>
        <source>項目名</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>情報</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>候補画像からの検索ｳｨﾝﾄﾞｩ</source>
        <translation>Search from One Picture</translation>
    </message>
    <message>
        <source>検索開始</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>画像を表示</source>
        <translation>Show Picture</translation>
    </message>
    <message>
        <source>ﾘｽﾄ消去</source>
        <translation>Clear List</translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱に移動</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>表示切替</source>
        <translation>View</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>一致率(%)</source>
        <translation>Match (%)</translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸ探索中</source>
        <translation>Searching the disk</translation>
    </message>
    <message>
        <source>作成中 0/%1</source>
        <translation>Building 0/%1</translation>
    </message>
    <message>
        <source>作成中 %1/%2</source>
        <translation>Building %1/%2</translation>
    </message>
    <message>
        <source>検索するﾌｧｲﾙが見あたりません。検索するﾌｫﾙﾀﾞを登録して検索設定を見直して下さい。</source>
        <translation>There are no files to search. Add a folder to search and check the search settings.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが選択されていません。</source>
        <translation>No file is selected.</translation>
    </message>
    <message>
        <source>検索対象となるﾌｧｲﾙが選択されていません</source>
        <translation>No picture to search from is chosen.</translation>
    </message>
    <message>
        <source>基準となる画像を読み込めませんでした。</source>
        <translation>The reference picture could not be read.</translation>
    </message>
    <message>
        <source>大きいｱｲｺﾝ(&amp;G)</source>
        <translation>Lar&amp;ge Icons</translation>
    </message>
    <message>
        <source>小さいｱｲｺﾝ(&amp;M)</source>
        <translation>S&amp;mall Icons</translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>縮小版(&amp;H)</source>
        <translation>T&amp;humbnails</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgFindProgress</name>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgGroupTrash</name>
    <message>
        <source>ほか %1 ﾌｧｲﾙ</source>
        <translation>and %1 more files</translation>
    </message>
    <message>
        <source>最も画素数の多い画像</source>
        <translation>The one with the most pixels</translation>
    </message>
    <message>
        <source>最も新しい画像</source>
        <translation>The newest</translation>
    </message>
    <message>
        <source>最も古い画像</source>
        <translation>The oldest</translation>
    </message>
    <message>
        <source>最初に見つかった画像</source>
        <translation>The first found</translation>
    </message>
    <message>
        <source>各ｸﾞﾙｰﾌﾟに残す画像(&amp;K):</source>
        <translation>&amp;Keep in each group:</translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱に移す重複はありません。</source>
        <translation>There are no duplicates to move to the trash.</translation>
    </message>
    <message>
        <source>%1 ｸﾞﾙｰﾌﾟ (%2 ﾌｧｲﾙ) の重複 %3 ﾌｧｲﾙをｺﾞﾐ箱に移します。よろしいですか？</source>
        <translation>Move the %3 duplicate files of %1 groups (%2 files) to the trash?</translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱の記録を書けないため、何も移しませんでした。
%1</source>
        <translation>Nothing was moved: the trash journal cannot be written.
%1</translation>
    </message>
    <message>
        <source>重複をｺﾞﾐ箱に移しています...</source>
        <translation>Moving the duplicates to the trash...</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱の記録を書けないため、残りは移しませんでした。
%1</source>
        <translation>The rest was not moved: the trash journal cannot be written.
%1</translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱の記録を書けません。
%1</source>
        <translation>The trash journal cannot be written.
%1</translation>
    </message>
    <message>
        <source>比較の後に変更されたため、移さなかったﾌｧｲﾙ:</source>
        <translation>Not moved, changed since the comparison:</translation>
    </message>
    <message>
        <source>重複を数えています...</source>
        <translation>Counting the duplicates...</translation>
    </message>
    <message>
        <source>残す画像が比較の後に変更されたか無くなったため、重複を移さなかったｸﾞﾙｰﾌﾟ:</source>
        <translation>Duplicates not moved, their kept image changed or gone since the comparison:</translation>
    </message>
    <message>
        <source>構図も同じ画像だけを重複とする(&amp;S)</source>
        <translation>Only pictures of the &amp;same layout are duplicates</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgSysLevel</name>
    <message>
        <source>細かい設定</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>画像をｳｨﾝﾄﾞｩに合わせて縮小表示&#x3000;（第一画像）</source>
        <translation>Shrink pictures to fit the window (source)</translation>
    </message>
    <message>
        <source>画像をｳｨﾝﾄﾞｩに合わせて縮小表示&#x3000;（候補画像）</source>
        <translation>Shrink pictures to fit the window (candidate)</translation>
    </message>
    <message>
        <source>↑Windows95,98,Me を使っている場合はﾁｪｯｸを外さないで下さい。大きい画像が表示できないようです。</source>
        <translation>↑Keep these checked on Windows 95, 98 or Me: large pictures may not show otherwise.</translation>
    </message>
    <message>
        <source>MMX命令による演算を利用（MMX対応のCPUならば高速になります）</source>
        <translation>Use MMX instructions (faster on processors with MMX)</translation>
    </message>
    <message>
        <source>※Intel互換CPUで、画像が開けない場合はﾁｪｯｸｵﾌにしてみて下さい。</source>
        <translation>If pictures do not open on an Intel-compatible processor, try unchecking this.</translation>
    </message>
    <message>
        <source>「Pictavo」のﾊﾟｿｺﾝ占有率</source>
        <translation>Computer share of Pictavo</translation>
    </message>
    <message>
        <source>表示言語</source>
        <translation>Display language</translation>
    </message>
    <message>
        <source>日本語</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>次回の起動から有効になります</source>
        <translation>Takes effect at the next start</translation>
    </message>
    <message>
        <source>画像の特徴を保存して次の比較を速くする</source>
        <translation>Keep image features to speed up the next comparison</translation>
    </message>
    <message>
        <source>ﾊﾟｿｺﾝの能力を全て使う</source>
        <translation>Use all of it</translation>
    </message>
    <message>
        <source>中間</source>
        <translation>Balanced</translation>
    </message>
    <message>
        <source>他のｿﾌﾄに迷惑をかけない</source>
        <translation>Leave room for others</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgWizAlike</name>
    <message>
        <source>ﾌｧｲﾙを選択</source>
        <translation>Choose a Picture</translation>
    </message>
    <message>
        <source>検索対象ﾌｧｲﾙ</source>
        <translation>Picture to search from</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>ﾘｽﾄ保存</source>
        <translation>Save List</translation>
    </message>
    <message>
        <source>ﾘｽﾄ読み込み</source>
        <translation>Load List</translation>
    </message>
    <message>
        <source>選択ﾌｧｲﾙ</source>
        <translation>File</translation>
    </message>
    <message>
        <source>%1は見つかりません</source>
        <translation>%1 was not found.</translation>
    </message>
    <message>
        <source>Pictavoﾌｧｲﾙﾘｽﾄ保存ﾌｧｲﾙを選択</source>
        <translation>Choose a Pictavo file list</translation>
    </message>
    <message>
        <source>保存ﾌｧｲﾙを選択</source>
        <translation>Save the file list as</translation>
    </message>
    <message>
        <source>%1に保存できませんでした</source>
        <translation>Could not save to %1.</translation>
    </message>
    <message>
        <source>登録するﾌｧｲﾙを選択</source>
        <translation>Choose files to add</translation>
    </message>
    <message>
        <source>%1は登録済みです</source>
        <translation>%1 is already in the list.</translation>
    </message>
    <message>
        <source>検索対象となるﾌｧｲﾙが選択されていません</source>
        <translation>No picture to search from is chosen.</translation>
    </message>
    <message>
        <source>pxlﾌｧｲﾙ(*.pxl)</source>
        <translation>File lists (*.pxl)</translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgWizEnd</name>
    <message>
        <source>検索開始</source>
        <translation>Start Search</translation>
    </message>
    <message>
        <source>検索設定が完了しました。
完了を押すと検索ﾀﾞｲｱﾛｸﾞが表示されます。

「完了」ﾎﾞﾀﾝを押して下さい。</source>
        <translation>The search is set up.
The search window opens when you press Finish.

Press the &quot;Finish&quot; button.</translation>
    </message>
</context>
<context>
    <name>tessara::CDlgWizStart</name>
    <message>
        <source>ｳｨｻﾞｰﾄﾞの開始</source>
        <translation>Search Wizard</translation>
    </message>
    <message>
        <source>Pictavo&#x3000;画像検索ｳｨｻﾞｰﾄﾞ</source>
        <translation>Pictavo Picture Search Wizard</translation>
    </message>
    <message>
        <source>１枚の目安となる画像を基準として、似た画像を検索します。</source>
        <translation>Finds pictures similar to one reference picture.</translation>
    </message>
    <message>
        <source>現在の検索ﾌｫﾙﾀﾞ内を検索します。</source>
        <translation>It searches the current search folders.</translation>
    </message>
</context>
<context>
    <name>tessara::CFolderFile</name>
    <message>
        <source>%1 を開けませんでした。</source>
        <translation>Could not open %1.</translation>
    </message>
    <message>
        <source>%1 を開けませんでした。
ﾌｧｲﾙが壊れているか、Pictavoﾃﾞｰﾀﾍﾞｰｽではありません。</source>
        <translation>Could not open %1.
The file is damaged or is not a Pictavo database.</translation>
    </message>
    <message>
        <source>新規ﾌｧｲﾙ</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>Pictavoﾃﾞｰﾀﾍﾞｰｽ(*.pxd)</source>
        <translation>Pictavo databases (*.pxd)</translation>
    </message>
    <message>
        <source>%1 を保存できませんでした。</source>
        <translation>Could not save %1.</translation>
    </message>
</context>
<context>
    <name>tessara::CImageListModel</name>
    <message>
        <source>元画像</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>候補画像</source>
        <translation>Candidate</translation>
    </message>
    <message>
        <source>一致率</source>
        <translation>Match</translation>
    </message>
</context>
<context>
    <name>tessara::CInfoList</name>
    <message>
        <source>情報がありません</source>
        <translation>No information</translation>
    </message>
    <message>
        <source>発光</source>
        <translation>Fired</translation>
    </message>
    <message>
        <source>ｵﾌ</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>画像ﾀｲﾄﾙ</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>ﾒｰｶｰ</source>
        <translation>Make</translation>
    </message>
    <message>
        <source>機種</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>露出時間</source>
        <translation>Exposure time</translation>
    </message>
    <message>
        <source>F値</source>
        <translation>F-number</translation>
    </message>
    <message>
        <source>ISO感度</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>画像圧縮ﾓｰﾄﾞ</source>
        <translation>Compression</translation>
    </message>
    <message>
        <source>ﾌﾗｯｼｭ</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>場所</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>%1ﾊﾞｲﾄ</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>作成日</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>更新日</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>解像度</source>
        <translation>Resolution</translation>
    </message>
</context>
<context>
    <name>tessara::CMainFrame</name>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>新規ﾃﾞｰﾀﾍﾞｰｽ作成(&amp;N)	Ctrl+N</source>
        <translation>&amp;New Database	Ctrl+N</translation>
    </message>
    <message>
        <source>既存ﾃﾞｰﾀﾍﾞｰｽを開く(&amp;O)...	Ctrl+O</source>
        <translation>&amp;Open Database...	Ctrl+O</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを上書きして保存(&amp;A)...	Ctrl+S</source>
        <translation>&amp;Save Database	Ctrl+S</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを別名で保存(&amp;A)...</source>
        <translation>Save Database &amp;As...</translation>
    </message>
    <message>
        <source>Pictavoの終了(&amp;X)</source>
        <translation>&amp;Quit Pictavo</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ(&amp;T)</source>
        <translation>&amp;Toolbars</translation>
    </message>
    <message>
        <source>標準(&amp;N)</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>元画像の表示(&amp;F)</source>
        <translation>S&amp;ource Pictures</translation>
    </message>
    <message>
        <source>候補画像の表示(&amp;F)</source>
        <translation>&amp;Candidates</translation>
    </message>
    <message>
        <source>検索準備(&amp;J)</source>
        <translation>&amp;Prepare</translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞを登録(&amp;U)</source>
        <translation>&amp;Add Folder...</translation>
    </message>
    <message>
        <source>登録を解除(&amp;D)	Del</source>
        <translation>&amp;Remove Folder	Del</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え(&amp;S)</source>
        <translation>Toggle &amp;Subfolders</translation>
    </message>
    <message>
        <source>検索ﾌｫﾙﾀﾞを更新(&amp;R)</source>
        <translation>Re&amp;fresh Folders</translation>
    </message>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞ(&amp;S)</source>
        <translation>F&amp;avourites</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit...</translation>
    </message>
    <message>
        <source>ﾃﾞｽｸﾄｯﾌﾟ(&amp;D)</source>
        <translation>&amp;Desktop</translation>
    </message>
    <message>
        <source>ﾏｲﾄﾞｷｭﾒﾝﾄ(&amp;M)</source>
        <translation>Docu&amp;ments</translation>
    </message>
    <message>
        <source>画像検索(&amp;K)</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>比較開始(&amp;C)</source>
        <translation>Start &amp;Comparing</translation>
    </message>
    <message>
        <source>検索結果(&amp;R)</source>
        <translation>&amp;Results</translation>
    </message>
    <message>
        <source>結果ﾘｽﾄを更新(&amp;R)</source>
        <translation>&amp;Refresh Results</translation>
    </message>
    <message>
        <source>選択ﾌｧｲﾙを削除(&amp;D)	Del</source>
        <translation>&amp;Delete Selected Files	Del</translation>
    </message>
    <message>
        <source>ﾂｰﾙ(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報(Exif)による検索(&amp;E)</source>
        <translation>Search by Camera Information (&amp;Exif)</translation>
    </message>
    <message>
        <source>1枚の画像から似た画像を検索(&amp;A)</source>
        <translation>Search from One &amp;Picture</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>Settin&amp;gs</translation>
    </message>
    <message>
        <source>ｼｽﾃﾑ設定(&amp;P)</source>
        <translation>System &amp;Settings</translation>
    </message>
    <message>
        <source>ｴｸｽﾌﾟﾛｰﾗの表示(&amp;E)</source>
        <translation>Open File &amp;Manager</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>検索(&amp;K)</source>
        <translation>&amp;Search Help</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About Pictavo...</translation>
    </message>
    <message>
        <source>標準</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>最新のﾌｧｲﾙ</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>検索を中止しています...</source>
        <translation>Stopping the search...</translation>
    </message>
    <message>
        <source>大きいｱｲｺﾝ(&amp;G)</source>
        <translation>Lar&amp;ge Icons</translation>
    </message>
    <message>
        <source>小さいｱｲｺﾝ(&amp;M)</source>
        <translation>S&amp;mall Icons</translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>縮小版(&amp;H)</source>
        <translation>T&amp;humbnails</translation>
    </message>
    <message>
        <source>重複をまとめてｺﾞﾐ箱へ...</source>
        <translation>Move Duplicates of All Groups to Trash...</translation>
    </message>
</context>
<context>
    <name>tessara::CNameView</name>
    <message>
        <source>ﾌｧｲﾙの解析中...</source>
        <translation>Analysing files...</translation>
    </message>
    <message>
        <source>元:%1</source>
        <translation>Source: %1</translation>
    </message>
    <message>
        <source>元:削除済み</source>
        <translation>Source: deleted</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;Show</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
</context>
<context>
    <name>tessara::CResultView</name>
    <message>
        <source>複数選択の時はﾌﾟﾚﾋﾞｭｰしません</source>
        <translation>No preview when several files are selected</translation>
    </message>
    <message>
        <source>候補:%1</source>
        <translation>Candidate: %1</translation>
    </message>
    <message>
        <source>候補:削除済み</source>
        <translation>Candidate: deleted</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;Show</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>重複をまとめてｺﾞﾐ箱へ...</source>
        <translation>Move Duplicates of All Groups to Trash...</translation>
    </message>
</context>
<context>
    <name>tessara::CRunProgress</name>
    <message>
        <source>画像検査中!!!</source>
        <translation>Examining Pictures</translation>
    </message>
    <message>
        <source>%1％&#x3000;終了しました...</source>
        <translation>%1% done...</translation>
    </message>
    <message>
        <source>一致率算出中...</source>
        <translation>Computing match rates...</translation>
    </message>
</context>
<context>
    <name>tessara::CSecondView</name>
    <message>
        <source>候補:削除済み</source>
        <translation>Candidate: deleted</translation>
    </message>
    <message>
        <source>表示切り替え(&amp;C)</source>
        <translation>&amp;Change View</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
</context>
<context>
    <name>tessara::CSysProSeet</name>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>基本設定</source>
        <translation>General</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraApp</name>
    <message>
        <source>%1 への変更を保存しますか?</source>
        <translation>Save the changes to %1?</translation>
    </message>
    <message>
        <source>検索中です!</source>
        <translation>A search is running!</translation>
    </message>
    <message>
        <source>Pictavoﾃﾞｰﾀﾍﾞｰｽ(*.pxd);;すべてのﾌｧｲﾙ (*)</source>
        <translation>Pictavo databases (*.pxd);;All files (*)</translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraApplication</name>
    <message>
        <source>メモリが足りないため、操作を中止しました。</source>
        <translation>Not enough memory: the operation was stopped.</translation>
    </message>
    <message>
        <source>予期しないエラーのため、操作を中止しました。
</source>
        <translation>An unexpected error stopped the operation.
</translation>
    </message>
    <message>
        <source>おっと</source>
        <translation>Oops</translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraDoc</name>
    <message>
        <source>検索中です!</source>
        <translation>A search is running!</translation>
    </message>
    <message>
        <source>このﾌｧｲﾙはJPEGﾌｧｲﾙではありません</source>
        <translation>This file is not a JPEG file</translation>
    </message>
    <message>
        <source>メモリが足りないため、検索を中止しました。</source>
        <translation>Not enough memory: the search was stopped.</translation>
    </message>
    <message>
        <source>予期しないエラーのため、検索を中止しました。
</source>
        <translation>An unexpected error stopped the search.
</translation>
    </message>
    <message>
        <source>画像の特徴の保存ﾌｧｲﾙが壊れていたため、作り直しました。
%1</source>
        <translation>The file of kept image features was damaged and has been made anew.
%1</translation>
    </message>
    <message>
        <source>画像の特徴の保存ﾌｧｲﾙを使えなかったため、今回は使いませんでした。
%1</source>
        <translation>The file of kept image features could not be used and was left out of this search.
%1</translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraView</name>
    <message>
        <source>表示切り替え(&amp;C)</source>
        <translation>&amp;Change View</translation>
    </message>
</context>
<context>
    <name>tessara::CViewEntry</name>
    <message>
        <source>検索ﾌｫﾙﾀﾞ</source>
        <translation>Search folder</translation>
    </message>
    <message>
        <source>検索数</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ</source>
        <translation>Subfolders</translation>
    </message>
    <message>
        <source>検索中です!</source>
        <translation>A search is running!</translation>
    </message>
    <message>
        <source>このﾌｫﾙﾀﾞは登録済みです!</source>
        <translation>This folder is already added!</translation>
    </message>
    <message>
        <source>画像を検索するﾌｫﾙﾀﾞを選択して下さい</source>
        <translation>Choose a folder to search for pictures</translation>
    </message>
    <message>
        <source>%1
このﾌｫﾙﾀﾞは登録済みです。</source>
        <translation>%1
This folder is already added.</translation>
    </message>
    <message>
        <source>文字列が選択されていません。</source>
        <translation>Nothing is selected.</translation>
    </message>
    <message>
        <source>画像ﾌｧｲﾙを登録(&amp;U)...	Ctrl+T</source>
        <translation>&amp;Add Folder...	Ctrl+T</translation>
    </message>
    <message>
        <source>登録を削除(&amp;D)	Del</source>
        <translation>&amp;Remove	Del</translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え(&amp;S)</source>
        <translation>Toggle &amp;Subfolders</translation>
    </message>
    <message>
        <source>検索ﾌｫﾙﾀﾞを更新(&amp;R)</source>
        <translation>Re&amp;fresh Folders</translation>
    </message>
    <message>
        <source>比較開始(&amp;C)</source>
        <translation>Start &amp;Comparing</translation>
    </message>
    <message>
        <source>する</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>しない</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>tessara::CWizProSeet</name>
    <message>
        <source>ｳｨｻﾞｰﾄﾞの開始</source>
        <translation>Search Wizard</translation>
    </message>
    <message>
        <source>&lt; 戻る(&amp;B)</source>
        <translation>&lt; &amp;Back</translation>
    </message>
    <message>
        <source>次へ(&amp;N) &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
    <message>
        <source>完了</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
