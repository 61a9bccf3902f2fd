#pragma once

#include <filesystem>
#include <string>

class CZELDlg;

// Plays the three-camera card at `card` in the real window and prints the
// processor time the process took, the pictures each channel showed and
// dropped and each channel's drift from channel 1.
void MeasureChannels(CZELDlg& dlg, const std::filesystem::path& card, const std::string& options);
