<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>Commands</name>
    <message>
        <source>指定ﾌｫﾙﾀﾞ内の似た画像を探し出します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新規にﾃﾞｰﾀﾍﾞｰｽを作成
新規ﾃﾞｰﾀﾍﾞｰｽ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>既存のﾃﾞｰﾀﾍﾞｰｽを開きます
既存ﾃﾞｰﾀﾍﾞｰｽを開く</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを上書きして保存
保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを別名で保存します
ﾃﾞｰﾀﾍﾞｰｽを別名で保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このﾃﾞｰﾀﾍﾞｰｽを開く</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictavoを終了
終了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑ情報、ﾊﾞｰｼﾞｮﾝを表示
ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟの目次を表示
ﾍﾙﾌﾟ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｷｰﾜｰﾄﾞで検索
検索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰの表示/非表示
ﾂｰﾙ ﾊﾞｰ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示
ｽﾃｰﾀｽ ﾊﾞｰ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元画像を大きいｱｲｺﾝで表示
大きいｱｲｺﾝ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元画像を小さいｱｲｺﾝで表示
小さいｱｲｺﾝ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元画像を一覧で表示
一覧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元画像を詳細で表示
詳細</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元画像を縮小版で表示
縮小版</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像を大きいｱｲｺﾝで表示
大きいｱｲｺﾝ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像を小さいｱｲｺﾝで表示
小さいｱｲｺﾝ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像を一覧で表示
一覧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像を詳細で表示
詳細</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像を縮小版で表示
縮小版</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索するﾌｫﾙﾀﾞを登録します
ﾌｫﾙﾀﾞを登録</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選択したﾌｫﾙﾀﾞの登録を解除
登録を解除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞを検索するかを切り替え
ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索ﾌｫﾙﾀﾞを更新
検索ﾌｫﾙﾀﾞを更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞの編集
編集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｽｸﾄｯﾌﾟを登録
ﾃﾞｽｸﾄｯﾌﾟ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾏｲﾄﾞｷｭﾒﾝﾄを登録
ﾏｲﾄﾞｷｭﾒﾝﾄ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｼｮｰﾄｶｯﾄ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>比較開始
比較開始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>結果ﾘｽﾄを更新
結果ﾘｽﾄを更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選択ﾌｧｲﾙを削除
選択ﾌｧｲﾙを削除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報(Exif)による検索
ﾃﾞｼﾞｶﾒ情報による検索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1枚の画像から似た画像を検索
1枚の画像から検索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｼｽﾃﾑ設定
ｼｽﾃﾑ設定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｽｸﾄｯﾌﾟのﾌｫﾙﾀﾞを開く
ｴｸｽﾌﾟﾛｰﾗの表示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velmoraのﾎｰﾑﾍﾟｰｼﾞを開く
ﾎｰﾑﾍﾟｰｼﾞ</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShellOps</name>
    <message>
        <source>選択されたﾌｧｲﾙをｺﾞﾐ箱に移してよろしいですか？？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱移動に失敗...?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ToolWindows</name>
    <message>
        <source>全てのﾌｧｲﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JPEGﾌｧｲﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ての読込可能画像</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1ファイル</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CAboutDlg</name>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictavo&#x3000;ﾊﾞｰｼﾞｮﾝ 4.3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CConfigView</name>
    <message>
        <source>低</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一致率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>％</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↓検索ﾌｫﾙﾀﾞの更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↑結果ﾘｽﾄの更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索種類</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>形状判定を強くする（多少速度遅い）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>☆ﾐ&#x3000;-&#x3000;元画像&#x3000;-&#x3000;☆ﾐ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>☆ﾐ&#x3000;-&#x3000;候補画像&#x3000;-&#x3000;☆ﾐ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>項目名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拡張子指定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全てのﾌｧｲﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索しない拡張子</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgCompareProgress</name>
    <message>
        <source>中止</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgExif</name>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報(Exif)による画像検索ｳｨﾝﾄﾞｩ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索開始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像を表示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾘｽﾄ消去</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱に移動</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示切替</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検出した画像</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検出できない画像</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>～</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>発光</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｵﾌ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾋｯﾄ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾒｰｶｰ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>機種</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>撮影日</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>露出時間(秒)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌﾗｯｼｭ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO感度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>製造ﾒｰｶｰが空白です</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｶﾒﾗの機種が空白です</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>露出時間が空白です</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO感度が空白です</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸ探索中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1％&#x3000;終了しました...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検出無し</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exifなし</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが選択されていません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索するﾌｧｲﾙが見あたりません。検索するﾌｫﾙﾀﾞを登録して検索設定を見直して下さい。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｼﾞｶﾒで撮影された画像を全て検索（Exifが検出される画像）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>製造ﾒｰｶｰ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>露出時間</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きいｱｲｺﾝ(&amp;G)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小さいｱｲｺﾝ(&amp;M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>縮小版(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgExifProgress</name>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報の検証中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中止</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgFavFolders</name>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞの編集</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>追加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>削除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索切替</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞ選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同じ名前ですでに登録されています。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>する</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>しない</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字列が選択されていません。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgFindJpeg</name>
    <message>
        <source>項目名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>情報</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像からの検索ｳｨﾝﾄﾞｩ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索開始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像を表示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾘｽﾄ消去</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｺﾞﾐ箱に移動</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示切替</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>設定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一致率(%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｨｽｸ探索中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>作成中 0/%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>作成中 %1/%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索するﾌｧｲﾙが見あたりません。検索するﾌｫﾙﾀﾞを登録して検索設定を見直して下さい。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌｧｲﾙが選択されていません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索対象となるﾌｧｲﾙが選択されていません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>基準となる画像を読み込めませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きいｱｲｺﾝ(&amp;G)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小さいｱｲｺﾝ(&amp;M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>縮小版(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgFindProgress</name>
    <message>
        <source>中止</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgSysLevel</name>
    <message>
        <source>細かい設定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像をｳｨﾝﾄﾞｩに合わせて縮小表示&#x3000;（第一画像）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像をｳｨﾝﾄﾞｩに合わせて縮小表示&#x3000;（候補画像）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↑Windows95,98,Me を使っている場合はﾁｪｯｸを外さないで下さい。大きい画像が表示できないようです。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MMX命令による演算を利用（MMX対応のCPUならば高速になります）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>※Intel互換CPUで、画像が開けない場合はﾁｪｯｸｵﾌにしてみて下さい。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>「Pictavo」のﾊﾟｿｺﾝ占有率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示言語</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日本語</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次回の起動から有効になります</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾊﾟｿｺﾝの能力を全て使う</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中間</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>他のｿﾌﾄに迷惑をかけない</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgWizAlike</name>
    <message>
        <source>ﾌｧｲﾙを選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索対象ﾌｧｲﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>追加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>削除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾘｽﾄ保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾘｽﾄ読み込み</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選択ﾌｧｲﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1は見つかりません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictavoﾌｧｲﾙﾘｽﾄ保存ﾌｧｲﾙを選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存ﾌｧｲﾙを選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1に保存できませんでした</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>登録するﾌｧｲﾙを選択</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1は登録済みです</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索対象となるﾌｧｲﾙが選択されていません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pxlﾌｧｲﾙ(*.pxl)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全ﾌｧｲﾙ(*.*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgWizEnd</name>
    <message>
        <source>検索開始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索設定が完了しました。
完了を押すと検索ﾀﾞｲｱﾛｸﾞが表示されます。

「完了」ﾎﾞﾀﾝを押して下さい。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CDlgWizStart</name>
    <message>
        <source>ｳｨｻﾞｰﾄﾞの開始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictavo&#x3000;画像検索ｳｨｻﾞｰﾄﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>１枚の目安となる画像を基準として、似た画像を検索します。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>現在の検索ﾌｫﾙﾀﾞ内を検索します。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CImageListModel</name>
    <message>
        <source>元画像</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一致率</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CMainFrame</name>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新規ﾃﾞｰﾀﾍﾞｰｽ作成(&amp;N)	Ctrl+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>既存ﾃﾞｰﾀﾍﾞｰｽを開く(&amp;O)...	Ctrl+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを上書きして保存(&amp;A)...	Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀﾍﾞｰｽを別名で保存(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictavoの終了(&amp;X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>標準(&amp;N)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元画像の表示(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補画像の表示(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索準備(&amp;J)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌｫﾙﾀﾞを登録(&amp;U)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>登録を解除(&amp;D)	Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索ﾌｫﾙﾀﾞを更新(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>よく検索するﾌｫﾙﾀﾞ(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｽｸﾄｯﾌﾟ(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾏｲﾄﾞｷｭﾒﾝﾄ(&amp;M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像検索(&amp;K)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>比較開始(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索結果(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>結果ﾘｽﾄを更新(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>選択ﾌｧｲﾙを削除(&amp;D)	Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾂｰﾙ(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾃﾞｼﾞｶﾒ情報(Exif)による検索(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1枚の画像から似た画像を検索(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｼｽﾃﾑ設定(&amp;P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｴｸｽﾌﾟﾛｰﾗの表示(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索(&amp;K)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>標準</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最新のﾌｧｲﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索を中止しています...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大きいｱｲｺﾝ(&amp;G)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小さいｱｲｺﾝ(&amp;M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>縮小版(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CNameView</name>
    <message>
        <source>ﾌｧｲﾙの解析中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>元:削除済み</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CResultView</name>
    <message>
        <source>複数選択の時はﾌﾟﾚﾋﾞｭｰしません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>候補:削除済み</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CRunProgress</name>
    <message>
        <source>画像検査中!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1％&#x3000;終了しました...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一致率算出中...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CSecondView</name>
    <message>
        <source>候補:削除済み</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>表示切り替え(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CSysProSeet</name>
    <message>
        <source>設定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>基本設定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraApp</name>
    <message>
        <source>%1 への変更を保存しますか?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索中です!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictavoﾃﾞｰﾀﾍﾞｰｽ(*.pxd);;すべてのﾌｧｲﾙ (*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraApplication</name>
    <message>
        <source>メモリが足りないため、操作を中止しました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>予期しないエラーのため、操作を中止しました。
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>おっと</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraDoc</name>
    <message>
        <source>検索中です!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 を開けませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 を開けませんでした。
ﾌｧｲﾙが壊れているか、Pictavoﾃﾞｰﾀﾍﾞｰｽではありません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新規ﾌｧｲﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictavoﾃﾞｰﾀﾍﾞｰｽ(*.pxd)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 を保存できませんでした。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このﾌｧｲﾙはJPEGﾌｧｲﾙではありません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>情報がありません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>発光</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｵﾌ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像ﾀｲﾄﾙ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾒｰｶｰ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>機種</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>露出時間</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F値</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO感度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像圧縮ﾓｰﾄﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ﾌﾗｯｼｭ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名前</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>場所</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻｲｽﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1ﾊﾞｲﾄ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>作成日</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新日</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解像度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>メモリが足りないため、検索を中止しました。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>予期しないエラーのため、検索を中止しました。
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CTessaraView</name>
    <message>
        <source>表示切り替え(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CViewEntry</name>
    <message>
        <source>検索ﾌｫﾙﾀﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索中です!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>このﾌｫﾙﾀﾞは登録済みです!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像を検索するﾌｫﾙﾀﾞを選択して下さい</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
このﾌｫﾙﾀﾞは登録済みです。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文字列が選択されていません。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>画像ﾌｧｲﾙを登録(&amp;U)...	Ctrl+T</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>登録を削除(&amp;D)	Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｻﾌﾞﾌｫﾙﾀﾞ検索切り替え(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>検索ﾌｫﾙﾀﾞを更新(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>比較開始(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>する</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>しない</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tessara::CWizProSeet</name>
    <message>
        <source>ｳｨｻﾞｰﾄﾞの開始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt; 戻る(&amp;B)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次へ(&amp;N) &gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
