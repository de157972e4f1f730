#include "system/appicon.h"

#include <QString>

QIcon applicationIcon()
{
    // Built once; QIcon shares its data, so copies are cheap.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            i.addFile(QStringLiteral(":/icons/%1x%1/de.velkorsoftware.VelkorEdit.png").arg(size), QSize(size, size));
        return i;
    }();
    return icon;
}
