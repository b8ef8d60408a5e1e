#pragma once

// What the film tests share: the command run to its end, and a small film into a folder of its
// own.
#include "tests/support/files.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace filmtest {

using testsupport::readAll;
using testsupport::writeFile;

struct Outcome {
    int exitCode;
    QString err;
    QString out;
};

inline Outcome fractalRender(const QStringList& arguments) {
    QProcess process;
    process.start(FRACTAL_RENDER, arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError()),
            QString::fromUtf8(process.readAllStandardOutput())};
}

// Six frames at 64x48 from the preset to 1e20: the first four in the default mode, the last two
// past the doubles.
class FilmCommand : public testing::Test {
  protected:
    QTemporaryDir dir;

    void SetUp() override {
        writeFile(path("target.kfr"), "Re: -0.743643887037158704752191506114774\n"
                                      "Im: 0.131825904205311970493132056385139\n"
                                      "Zoom: 1e20\nIterations: 2000\n");
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QStringList filmArguments(const QString& folder) const {
        QDir(dir.path()).mkpath(folder);
        return {"--film", "6",     "--to", path("target.kfr"),         "--maxiter", "100",
                "--size", "64x48", "-o",   path(folder + "/f%03d.png")};
    }

    Outcome film(const QString& folder, const QStringList& more = {}) const {
        return fractalRender(filmArguments(folder) + more);
    }

    QByteArray frame(const QString& folder, int k) const {
        return readAll(path(QString("%1/f%2.png").arg(folder).arg(k, 3, 10, QChar('0'))));
    }

    QStringList frameFiles(const QString& folder) const {
        return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
    }
};

} // namespace filmtest
