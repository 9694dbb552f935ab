/*
 * Builds message texts from entries, damage records and reasons; nothing is shown or stored here.
 * damage() and cannotOpen() return whole sentences, which suit loadFailed() because it adds no
 * full stop after the reason, whereas linkRefused(), saveFailed(), notKept() and notLeft() add
 * their own. leftIn() and notLeft() open with a blank line, as continuations to append to a
 * message such as notSaved().
 */
#include "logic/tablemessages.h"

#include "logic/tablefile.h"
#include "logic/textfile.h"

namespace {
// A field's text for a message: short, and without control characters.
QString shown(const QByteArray &field) {
    // Twenty characters need at most 40 bytes, so a long field is never decoded whole.
    QString text = fromShiftJis(field.left(40));
    // The byte test catches what the cut above hides: 50 bytes of two-byte characters decode to
    // just 20 here, yet still get the ellipsis.
    if (text.size() > 20 || field.size() > 40)
        text = text.left(20) + u'…';
    // Otherwise a line break or tab in the damaged field would upset the layout of the message.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text;
}

// What the player is told of entries kept on the board while they could not be saved.
QString keptOnTheBoard() {
    return TableMessages::tr("得点は画面の得点表に残し、次に得点を登録するとき、クリアのとき、"
                             "ゲームを終えるときに保存し直します。");
}
} // namespace

// The name goes in last, so a "%1" within it is not taken for a placeholder.
QString TableMessages::entry(const ScoreEntry &entry) {
    return tr("%1点（%2）").arg(entry.points).arg(entry.name);
}

QString TableMessages::entries(const QList<ScoreEntry> &entries) {
    QStringList named;
    for (const ScoreEntry &one : entries)
        named << entry(one);
    // Between the entries of a list in a message.
    return named.join(tr("、"));
}

// The window has to be the bound that was given to Standings::read(), since LineDamage does not
// record it.
QString TableMessages::damage(const LineDamage &damage, qsizetype window) {
    switch (damage.kind) {
    case LineDamage::Kind::PastWindow:
        return tr("ファイルが大きすぎます（最初の %1 バイトに得点表がありません）。").arg(window);
    case LineDamage::Kind::TooFewFields:
        return tr("項目が 8 つありません（読めたのは %1 つです）。").arg(damage.fieldsRead);
    case LineDamage::Kind::NotANumber:
        return tr("%1 番目の項目「%2」が数ではありません。")
            .arg(damage.field)
            .arg(shown(damage.text));
    case LineDamage::Kind::OutOfRange:
        return tr("%1 番目の項目「%2」が -32768 から 32767 の範囲にありません。")
            .arg(damage.field)
            .arg(shown(damage.text));
    case LineDamage::Kind::UnclosedQuote:
        return tr("%1 番目の項目の名前が「\"」で閉じられていません。").arg(damage.field);
    }
    return {};
}

QString TableMessages::cannotOpen(const QString &reason) {
    return tr("ファイルを開けません（%1）。").arg(reason);
}

QString TableMessages::loadFailed(const QString &reason) {
    // One arg() call with all three strings fills them in a single pass, so a "%3" inside the
    // reason stays as it is.
    return tr("得点表のファイル「%1」を読み込めませんでした。\n%2\n\n"
              "得点表を空にして続けます。このファイルは、次に得点を登録するときに"
              "「%3」として残します。")
        .arg(TableFile, reason, BackupFile);
}

QString TableMessages::linkRefused(const QString &reason) {
    return tr("得点表のファイル「%1」を読み込みませんでした。\n%2。\n\n"
              "得点表を空にして続けます。このリンクがある間、得点は保存しません。")
        .arg(TableFile, reason);
}

QString TableMessages::waits() {
    return tr("ほかのゲームが得点表を保存しています。終わりしだい、この得点を保存します。");
}

QString TableMessages::saveFailed(const QString &reason) {
    return tr("得点表をファイル「%1」に保存できませんでした（%2）。\n").arg(TableFile, reason) +
           keptOnTheBoard();
}

QString TableMessages::notKept(const QString &reason) {
    return tr("読めないファイル「%1」をバックアップとして残せなかったので、"
              "得点表を保存しませんでした（%2）。\n")
               .arg(TableFile, reason) +
           keptOnTheBoard();
}

QString TableMessages::outranked(const QList<ScoreEntry> &entries) {
    // The parameter hides the method of the same name, hence the qualified call to entries().
    return tr("得点表のファイル「%1」がほかで書き換えられていて、次の得点は四位までに"
              "入りませんでした: %2")
        .arg(TableFile, TableMessages::entries(entries));
}

QString TableMessages::recovered(const QList<ScoreEntry> &entries) {
    return tr("前回のゲームが保存できなかった次の得点を、得点表のファイル「%1」に入れました: %2")
        .arg(TableFile, TableMessages::entries(entries));
}

QString TableMessages::anotherGameSaves() {
    return tr("ほかのゲームが得点表を保存しています。");
}

QString TableMessages::notSaved(const QList<ScoreEntry> &entries, const QString &why) {
    return tr("次の得点は得点表のファイル「%1」に保存できませんでした: %2\n%3")
        .arg(TableFile, TableMessages::entries(entries), why);
}

QString TableMessages::leftIn(const QString &fileName) {
    return tr("\n\nこの得点はファイル「%1」に残し、次にゲームを始めたときに得点表に入れます。")
        .arg(fileName);
}

QString TableMessages::notLeft(const QString &reason) {
    return tr("\n\n別のファイルにも残せませんでした（%1）。").arg(reason);
}
