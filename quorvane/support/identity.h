#pragma once

#include <QString>

// Identity, the connection check and the network error table.
namespace modQuorvane {

QString GetWindowsUserName();
QString GetLocalComputerName();
bool CheckNetConnection(const QString& node = {});
bool InitWNetErrors();

}  // namespace modQuorvane
