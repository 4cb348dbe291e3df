// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/export_list.h"

#include <cstdio>
#include <memory>

#include "app/onvif_rows.h"
#include "support/utf8_text.h"

namespace {

// Pads to width characters (not bytes), so names in any script line up as the
// wide texts of the list do.
void AppendPadded(std::string& line, const std::string& text, size_t width)
{
    size_t characters = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    }
    line += text;
    if (characters < width)
        line.append(width - characters, ' ');
}

}  // namespace

std::string ExportLine(int number, const DeviceRecord& camera)
{
    std::string line;
    AppendPadded(line, std::to_string(number), 8);
    AppendPadded(line, RowModeText(camera), 8);
    // Camera texts: a control character could end the line and forge rows.
    AppendPadded(line, vistrel::PrintableText(FieldText(camera.szName)), 20);
    AppendPadded(line, vistrel::PrintableText(FieldText(camera.szIP)), 20);
    AppendPadded(line, std::to_string(camera.nHttpPort), 8);
    AppendPadded(line, RowMacText(camera), 20);
    line += "\r\n";
    return line;
}

bool WriteExportFile(const std::string& path, const std::vector<DeviceRecord>& cameras)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w+b"), &std::fclose);
    if (!file)
        return false;
    int number = 1;
    for (const DeviceRecord& camera : cameras) {
        const std::string line = ExportLine(number++, camera);
        if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size())
            return false;
    }
    return std::fflush(file.get()) == 0 && std::fclose(file.release()) == 0;
}
