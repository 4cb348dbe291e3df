// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pages/conflict_text.h"

#include <QStringList>

#include "gui/pages/catalogue_text.h"
#include "res/string_table.h"

namespace vistrel {

namespace {

// Other parties named per line; enough to tell a pair or a few apart.
constexpr qsizetype kNamedParties = 4;

QString Line(int textIndex, const QStringList& parties)
{
    QString named = parties.mid(0, kNamedParties).join(QStringLiteral(", "));
    if (parties.size() > kNamedParties)
        named += QStringLiteral(", …");
    return CatalogueText(textIndex) + QLatin1Char(' ') + named;
}

}  // namespace

QString ConflictLines(const std::vector<CameraConflict>& conflicts)
{
    QStringList sameMac;   // the other addresses of this MAC
    QStringList sameIp;    // the other MACs at this address
    QStringList computer;  // this computer's address
    for (const CameraConflict& conflict : conflicts) {
        switch (conflict.kind) {
        case ConflictKind::Mac:
            sameMac << QString::fromStdString(conflict.ip);
            break;
        case ConflictKind::Ip:
            sameIp << QString::fromStdString(conflict.mac);
            break;
        case ConflictKind::Computer:
            computer << QString::fromStdString(conflict.ip);
            break;
        }
    }
    QStringList lines;
    if (!sameMac.isEmpty())
        lines << Line(TEXT_MAC_ANSWERS_ELSEWHERE, sameMac);
    if (!sameIp.isEmpty())
        lines << Line(TEXT_ADDRESS_USED_BY_CAMERA, sameIp);
    if (!computer.isEmpty())
        lines << Line(TEXT_ADDRESS_USED_BY_COMPUTER, computer);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace vistrel
