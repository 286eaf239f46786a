#pragma once

#include <QString>

#include "common/tempworld.h"

// Nodes whose WMI data the node reports' tests read, in the domain CORP:
//  FULL      every property the reports read; two adapters with a host name
//            and one without, three login profiles (one with a Null full name)
//  PARTIAL   Null and missing (unreadable) properties
//  OFFLINE   switched off (online=false)
//  REFUSING  refuses the connection (connect_error=5)
//  NOWMI     can be reached, its WMI service fails (wmi_error)
//  EMPTY     can be reached, its WMI service knows no instances
//  NOADDRESS has no address (a ping cannot find it)
//  SLOW      its WMI service answers only after 300 ms
//  LEASES    two DHCP-enabled adapters with leases around a static one, and a
//            DHCP-enabled adapter without IP (its lease calls fail)
namespace nodenetwork {

inline const char* const FullIni = R"([node]
address=127.0.0.12
accounts=administrator

[Win32_ComputerSystem]
Name=FULL
Caption=FULL
Domain="  CORP "
PartOfDomain=True
DomainRole=3
PrimaryOwnerName=Corp IT
Manufacturer="Dell Computer Corporation  "
Model="  PowerEdge 2600"
NumberOfProcessors=2
Description=AT/AT COMPATIBLE
SystemType=X86-based PC
NetworkServerModeEnabled=True
AdminPasswordStatus=1
BootupState=Normal boot
ChassisBootupState=3
FrontPanelResetStatus=2
PowerState=7
PowerSupplyState=3
ThermalState=6

[Win32_OperatingSystem]
BootDevice=\Device\Harddisk0\Partition1
Distributed=False
TotalVisibleMemorySize=2096624
FreePhysicalMemory=523180
SystemDirectory=C:\WINNT\system32
WindowsDirectory=C:\WINNT
OSType=18
Manufacturer="Microsoft Corporation "
Version=5.0.2195
BuildNumber=2195
BuildType=Multiprocessor Free
Caption=Microsoft Windows 2000 Server
ServicePackMajorVersion=4
ServicePackMinorVersion=0
InstallDate=20030512093411.000000+120
RegisteredUser=Administrator
Organization=Corp Ltd.
NumberOfLicensedUsers=25
NumberOfProcesses=47
NumberOfUsers=3
LastBootUpTime=20040302071502.375000+060
Status=OK
Primary=True

[Win32_NetworkAdapterConfiguration.1]
Index=1
Caption=[00000001] Intel(R) PRO/1000 MT Network Connection
Description=Intel(R) PRO/1000 MT Network Connection
MACAddress=00:0C:29:3A:5E:4F
IPEnabled=True
IPAddress=127.0.0.2;10.1.1.2
IPSubnet=255.0.0.0;255.255.0.0
DefaultIPGateway=127.0.0.1
GatewayCostMetric=1
DNSHostName=full
DNSDomain=corp.example
DNSServerSearchOrder=127.0.0.1;192.0.2.53
DNSDomainSuffixSearchOrder=corp.example;example
DHCPEnabled=True
DHCPServer=127.0.0.1
DHCPLeaseObtained=20040315081500.000000+060
DHCPLeaseExpires=20040323000000.000000+060
WINSPrimaryServer=127.0.0.2
WINSSecondaryServer=(null)
DNSEnabledForWINSResolution=False
IPConnectionMetric=20
MTU=(null)
ServiceName=E1000
SettingID={4D36E972-E325-11CE-BFC1-08002BE10318}
TcpipNetbiosOptions=0

[Win32_NetworkAdapterConfiguration.2]
Index=2
Caption=[00000002] RAS Async Adapter
Description=RAS Async Adapter
IPEnabled=False
DNSHostName=(null)
DHCPEnabled=False

[Win32_NetworkAdapterConfiguration.3]
Index=3
Caption=[00000003] 3Com EtherLink XL
Description=3Com EtherLink XL
MACAddress=00:50:DA:12:34:56
IPEnabled=True
IPAddress=10.2.0.9
IPSubnet=255.255.255.0
DefaultIPGateway=(null)
DNSHostName=full-b
DNSServerSearchOrder=(null)
DHCPEnabled=False
DHCPLeaseObtained=(null)
DHCPLeaseExpires=(null)

[Win32_NetworkLoginProfile.1]
Name=CORP\Administrator
FullName=
Caption=Administrator
AccountExpires=(null)
BadPasswordCount=0
Flags=66049
LastLogon=20031105083012.000000+060
NumberOfLogons=412
PasswordAge=00000042031519.000000:000
Privileges=2
UserType=Normal Account

[Win32_NetworkLoginProfile.2]
Name=NT AUTHORITY\SYSTEM
FullName=(null)

[Win32_NetworkLoginProfile.3]
Name=CORP\ann
FullName=Ann Example
LastLogon=********000000.000000+060
PasswordExpires=20040410091500.000000+060
)";

inline const char* const PartialIni = R"([node]
address=127.0.0.13

[Win32_ComputerSystem]
Name=PARTIAL
PrimaryOwnerName=(null)
Manufacturer=(null)
DomainRole=6
AdminPasswordStatus=(null)
ChassisBootupState=0
PowerState=(null)

[Win32_OperatingSystem]
Primary=True
OSType=58
TotalVisibleMemorySize=(null)
FreePhysicalMemory=many
Caption=(null)
InstallDate=(null)

[Win32_NetworkAdapterConfiguration.1]
Caption=[00000001] Partial adapter
IPEnabled=True
Description=(null)
DNSHostName=partial
IPAddress=(null)
DefaultIPGateway=(null)

[Win32_NetworkLoginProfile.1]
Name=(null)
FullName=(null)
)";

inline const char* const LeasesIni = R"([node]
address=127.0.0.19

[Win32_NetworkAdapterConfiguration.1]
Caption=[00000001] Lease adapter A
IPEnabled=True
DHCPEnabled=True
IPAddress=10.3.0.5
IPSubnet=255.255.255.0
DefaultIPGateway=10.3.0.1
DHCPServer=10.3.0.1
DHCPLeaseObtained=20040315081500.000000+060
DHCPLeaseExpires=20040323000000.000000+060

[Win32_NetworkAdapterConfiguration.2]
Caption=[00000002] Static adapter
IPEnabled=True
DHCPEnabled=False
IPAddress=10.4.0.9
IPSubnet=255.255.255.0

[Win32_NetworkAdapterConfiguration.3]
Caption=[00000003] Lease adapter B
IPEnabled=True
DHCPEnabled=True
IPAddress=10.5.0.7
IPSubnet=255.255.0.0
DHCPServer=10.5.0.1

[Win32_NetworkAdapterConfiguration.4]
Caption=[00000004] Unplugged lease adapter
IPEnabled=False
DHCPEnabled=True
)";

inline void addNodes(const TempWorld& world)
{
    world.addDomain(QStringLiteral("CORP"));
    const auto add = [&world](const char* name, const char* ini) {
        // The fixture texts begin with their own "[node]" line.
        world.addNode(QStringLiteral("CORP"), QString::fromLatin1(name), QString::fromUtf8(ini).mid(7));
    };
    add("FULL", FullIni);
    add("PARTIAL", PartialIni);
    add("OFFLINE", "[node]\naddress=127.0.0.14\nonline=false\n[Win32_OperatingSystem]\nCaption=Windows NT\n");
    add("REFUSING", "[node]\naddress=127.0.0.15\nconnect_error=5\n");
    add("NOWMI", "[node]\naddress=127.0.0.16\nwmi_error=0x80041003\n");
    add("EMPTY", "[node]\naddress=127.0.0.17\n");
    add("NOADDRESS", "[node]\n");
    add("SLOW", "[node]\naddress=127.0.0.18\nwmi_delay_ms=300\n[Win32_OperatingSystem]\nPrimary=True\nCaption=Slow\n");
    add("LEASES", LeasesIni);
}

}  // namespace nodenetwork
