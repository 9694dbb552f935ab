<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Files</name>
    <message>
        <source>普通のファイルではありません</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>残しておけるのは「%1」から「%2」までの %3 つです</source>
        <translation>only %3 can be kept, &quot;%1&quot; to &quot;%2&quot;</translation>
    </message>
    <message>
        <source>ほかのゲームが得点表を保存しています</source>
        <translation>another game is saving the high scores</translation>
    </message>
    <message>
        <source>ディスクの空きが足りないか、資源が足りません</source>
        <translation>the disk is full or the system is out of resources</translation>
    </message>
    <message>
        <source>アクセスが許可されていません</source>
        <translation>access is not permitted</translation>
    </message>
    <message>
        <source>開けませんでした</source>
        <translation>could not open</translation>
    </message>
    <message>
        <source>読み込めませんでした</source>
        <translation>could not read</translation>
    </message>
    <message>
        <source>書き込めませんでした</source>
        <translation>could not write</translation>
    </message>
    <message>
        <source>ほかのユーザーが作ったリンクなので、その先のファイルは使いません</source>
        <translation>it is a link another user made, so the file it leads to is not used</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>ガルトラン.txt</source>
        <translation>Garutoran-en.txt</translation>
    </message>
    <message>
        <source>ゲームのフォルダーにこのファイルがありません。</source>
        <translation>The game&apos;s folder has no such file.</translation>
    </message>
    <message>
        <source>同じ名前のフォルダーがあり、ファイルではありません。</source>
        <translation>It is a folder, not a file.</translation>
    </message>
    <message>
        <source>普通のファイルではありません。</source>
        <translation>It is not a regular file.</translation>
    </message>
    <message>
        <source>このファイルを読む許可がありません。</source>
        <translation>You have no permission to read it.</translation>
    </message>
    <message>
        <source>このファイルを開けませんでした。</source>
        <translation>It could not be opened.</translation>
    </message>
    <message>
        <source>ガルトラン</source>
        <translation>Garutoran</translation>
    </message>
    <message>
        <source>ゲームに戻る</source>
        <translation>Back to the game</translation>
    </message>
    <message>
        <source>ファイルが大きすぎて表示できません（%1 バイトまでです）。</source>
        <translation>The file is too large to show (at most %1 bytes).</translation>
    </message>
    <message>
        <source>ヘルプのファイル「%1」を読み込めませんでした。
%2</source>
        <translation>The help file &quot;%1&quot; could not be read.
%2</translation>
    </message>
    <message>
        <source>ガルトラン ヘルプ</source>
        <translation>Garutoran help</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>ガルトラン</source>
        <translation>Garutoran</translation>
    </message>
    <message>
        <source>はじめ</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>得点</source>
        <translation>Pts</translation>
    </message>
    <message>
        <source>射撃場</source>
        <translation>Shooting range</translation>
    </message>
    <message>
        <source>ガンマン</source>
        <translation>Gunman</translation>
    </message>
    <message>
        <source>市民</source>
        <translation>Civilian</translation>
    </message>
    <message>
        <source>弾痕</source>
        <translation>Bullet hole</translation>
    </message>
    <message>
        <source>ゲーム(&amp;G)</source>
        <translation>&amp;Game</translation>
    </message>
    <message>
        <source>はじめ(&amp;S)</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>クリア(&amp;C)</source>
        <translation>&amp;Clear</translation>
    </message>
    <message>
        <source>また会いましょう(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message numerus="yes">
        <source>得点は%1てんです。</source>
        <extracomment>%1 is the score with a leading space from zero up, as on the board (&quot; 96&quot;); the plural forms follow it.</extracomment>
        <translation>
            <numerusform>You scored%1 point.</numerusform>
            <numerusform>You scored%1 points.</numerusform>
        </translation>
    </message>
    <message>
        <source>第%1位です。名前を入力して下さい。</source>
        <extracomment>%1 is the place on the board, 1 to 4, with a leading space (&quot; 2&quot;).</extracomment>
        <translation>You take place%1. Please enter your name.</translation>
    </message>
    <message>
        <source>%1。%2</source>
        <comment>the new place, then the whole board</comment>
        <translation>%1. %2</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>ナブレク</source>
        <translation>Nabureku</translation>
    </message>
</context>
<context>
    <name>NameEntryWindow</name>
    <message>
        <source>最高得点登録</source>
        <translation>New High Score</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Who</translation>
    </message>
    <message>
        <source>ＯＫ</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PlayerFolder</name>
    <message>
        <source>ゲームのフォルダー「%1」を使えないので、ゲームを始められません。
%2</source>
        <translation>The game cannot start: it cannot use its folder &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>ファイル「%1」を書き込めませんでした（%2）。</source>
        <translation>The file &quot;%1&quot; could not be written (%2).</translation>
    </message>
    <message>
        <source>その場所にフォルダーでないものがあります（%1）。</source>
        <translation>Something that is not a folder stands in its way (%1).</translation>
    </message>
    <message>
        <source>フォルダーを作れませんでした（%1）。</source>
        <translation>The folder could not be made (%1).</translation>
    </message>
    <message>
        <source>フォルダーを開けませんでした（%1）。</source>
        <translation>The folder could not be opened (%1).</translation>
    </message>
    <message>
        <source>インストールされたファイル「%1」を読み込めませんでした（%2）。</source>
        <translation>The installed file &quot;%1&quot; could not be read (%2).</translation>
    </message>
    <message>
        <source>新しいファイルを作れませんでした（%1）。</source>
        <translation>A new file could not be made (%1).</translation>
    </message>
    <message>
        <source>新しいファイルに書き込めませんでした（%1）。</source>
        <translation>A new file could not be written (%1).</translation>
    </message>
    <message>
        <source>フォルダーに入れませんでした（%1）。</source>
        <translation>The folder could not be entered (%1).</translation>
    </message>
    <message>
        <source>ホームフォルダーがわかりません（HOME も XDG_DATA_HOME も絶対パスで設定されていません）。</source>
        <translation>The home folder is unknown (neither HOME nor XDG_DATA_HOME is set to an absolute path).</translation>
    </message>
</context>
<context>
    <name>RuntimeError</name>
    <message>
        <source>オーバーフローしました。</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>実行時エラー &apos;%1&apos;:

%2</source>
        <translation>Run-time error &apos;%1&apos;:

%2</translation>
    </message>
</context>
<context>
    <name>ScoreBoard</name>
    <message>
        <source>一位</source>
        <translation>1st</translation>
    </message>
    <message>
        <source>二位</source>
        <translation>2nd</translation>
    </message>
    <message>
        <source>三位</source>
        <translation>3rd</translation>
    </message>
    <message>
        <source>四位</source>
        <translation>4th</translation>
    </message>
    <message>
        <source>、</source>
        <comment>between two places of the board read out</comment>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>Sound</name>
    <message>
        <source>ガルトラン</source>
        <translation>Garutoran</translation>
    </message>
</context>
<context>
    <name>TableMessages</name>
    <message>
        <source>ファイルが大きすぎます（最初の %1 バイトに得点表がありません）。</source>
        <translation>The file is too large (its first %1 bytes hold no high-score table).</translation>
    </message>
    <message>
        <source>項目が 8 つありません（読めたのは %1 つです）。</source>
        <translation>It does not have 8 fields (only %1 could be read).</translation>
    </message>
    <message>
        <source>%1 番目の項目「%2」が数ではありません。</source>
        <translation>Field %1, &quot;%2&quot;, is not a number.</translation>
    </message>
    <message>
        <source>%1 番目の項目「%2」が -32768 から 32767 の範囲にありません。</source>
        <translation>Field %1, &quot;%2&quot;, is not between -32768 and 32767.</translation>
    </message>
    <message>
        <source>%1 番目の項目の名前が「&quot;」で閉じられていません。</source>
        <translation>The name in field %1 is not closed with a quote (&quot;).</translation>
    </message>
    <message>
        <source>得点表のファイル「%1」を読み込めませんでした。
%2

得点表を空にして続けます。このファイルは、次に得点を登録するときに「%3」として残します。</source>
        <translation>The high-score file &quot;%1&quot; could not be read.
%2

The game goes on with an empty table. The file will be kept as &quot;%3&quot; when the next score is entered.</translation>
    </message>
    <message>
        <source>得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、ゲームを終えるときに保存し直します。</source>
        <translation>The scores stay on the board and are saved again at the next entry, at Clear and when the game ends.</translation>
    </message>
    <message>
        <source>得点表をファイル「%1」に保存できませんでした（%2）。
</source>
        <translation>The high scores could not be saved to &quot;%1&quot; (%2).
</translation>
    </message>
    <message>
        <source>読めないファイル「%1」をバックアップとして残せなかったので、得点表を保存しませんでした（%2）。
</source>
        <translation>The unreadable file &quot;%1&quot; could not be kept as a backup, so the high scores were not saved (%2).
</translation>
    </message>
    <message>
        <source>ほかのゲームが得点表を保存しています。終わりしだい、この得点を保存します。</source>
        <translation>Another game is saving the high scores. This score will be saved as soon as it is done.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>得点表のファイル「%1」がほかで書き換えられていて、次の得点は四位までに入りませんでした: %2</source>
        <translation>The high-score file &quot;%1&quot; was changed elsewhere, and these scores no longer make the top four: %2</translation>
    </message>
    <message>
        <source>ファイルを開けません（%1）。</source>
        <translation>The file cannot be opened (%1).</translation>
    </message>
    <message>
        <source>次の得点は得点表のファイル「%1」に保存できませんでした: %2
%3</source>
        <translation>These scores could not be saved to the high-score file &quot;%1&quot;: %2
%3</translation>
    </message>
    <message>
        <source>ほかのゲームが得点表を保存しています。</source>
        <translation>Another game is saving the high scores.</translation>
    </message>
    <message>
        <source>%1点（%2）</source>
        <translation>%1 points (%2)</translation>
    </message>
    <message>
        <source>得点表のファイル「%1」を読み込みませんでした。
%2。

得点表を空にして続けます。このリンクがある間、得点は保存しません。</source>
        <translation>The table file &quot;%1&quot; was not read.
%2.

The game goes on with an empty table. While this link is there, no score is saved.</translation>
    </message>
    <message>
        <source>前回のゲームが保存できなかった次の得点を、得点表のファイル「%1」に入れました: %2</source>
        <translation>The following scores, which an earlier game could not save, were put into the table file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>

この得点はファイル「%1」に残し、次にゲームを始めたときに得点表に入れます。</source>
        <translation>

These scores are kept in the file &quot;%1&quot; and put into the table when the game next starts.</translation>
    </message>
    <message>
        <source>

別のファイルにも残せませんでした（%1）。</source>
        <translation>

They could not be kept in another file either (%1).</translation>
    </message>
</context>
<context>
    <name>TitleScreen</name>
    <message>
        <source>ガルトラン</source>
        <translation>Garutoran</translation>
    </message>
    <message>
        <source>ガンマン</source>
        <translation>Gunman</translation>
    </message>
    <message>
        <source>撃たれたガンマン</source>
        <translation>Gunman, shot</translation>
    </message>
    <message>
        <source>弾痕</source>
        <translation>Bullet hole</translation>
    </message>
    <message>
        <source>作・ガルトラン開発チーム</source>
        <translation>By the Garutoran Team</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ガルトラン タイトル画面</source>
        <translation>Garutoran title screen</translation>
    </message>
</context>
</TS>
