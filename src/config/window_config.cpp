#include "config/window_config.h"

#include <QFile>
#include <QStandardPaths>

#include "config/folders.h"

namespace kx {

AppConfig ReadWindowConfig(const std::string& programFolder) {
    const ProgramFolders folders = FindProgramFolders(programFolder);
    std::string imageFolder = programFolder;
    if (!folders.portable) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // Without a home folder Qt knows no pictures folder; the live log folder serves then.
        imageFolder =
            pictures.isEmpty() ? folders.liveLogFolder : QFile::encodeName(pictures).toStdString();
    }
    return ReadAppConfig(folders, imageFolder);
}

}  // namespace kx
