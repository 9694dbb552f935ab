#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A fresh play folder as the current directory, seeded with the shipped files the test names;
// the previous current directory comes back when it goes.
class PlayFolder {
public:
    explicit PlayFolder(const QStringList &shipped = {}) : previous_(QDir::currentPath()) {
        for (const QString &name : shipped)
            QFile::copy(QStringLiteral(GARUTORAN_ASSETS "/") + name, dir_.filePath(name));
        QDir::setCurrent(dir_.path());
    }
    ~PlayFolder() { QDir::setCurrent(previous_); }

    QString path(const QString &name) const { return dir_.filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QByteArray read(const QString &name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Everything in the folder, hidden files too, by name.
    QStringList files() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

private:
    QString previous_;
    QTemporaryDir dir_;
};
