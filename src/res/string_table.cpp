// SPDX-License-Identifier: GPL-3.0-or-later
// One line per text, in index order; the comment gives the resource identifier.
#include "res/string_table.h"

// Pasted by adjacent-literal concatenation onto the end of text 178 in the English and Chinese
// tables; the Japanese 178 does not include it.
#define SUPPORT_LINE "Technical support: support@vistrel.example"

// Entry i is the text for resource identifier TEXT_ID_BASE + i, so the header's index constants
// are offsets. For example, TEXT_VERSION_UNCHANGED 103 gives 101 + 103 = 204, "The camera
// restarted but still reports version". Literals on consecutive lines with no comma between them
// form one entry (178, 179), so a comma added or dropped there shifts every later text by one.
// More than TEXT_COUNT initializers fails to compile. Fewer compile anyway and leave null pointers
// at the end. Texts with "%1"/"%2" and "%s" must keep those placeholders in every table.
const StringTable kStringsEnglish = {
    "About Vistrel(&A)...",  // 101
    "Current Computer",
    "Network Adapter:",
    "IP:",
    "Sub Mask:",  // 105
    "Gateway:",
    "Primary DNS:",
    "Secondary DNS:",
    "Cameras",
    "Camera Information",  // 110
    "Mode",
    "Name",
    "IP",
    "Port",
    "Count:",  // 115
    "Export",
    "Prompt",
    "No network card information",
    "Initial failure of local area network search",
    "Update the initial failure of the thread",  // 120
    "Initial search for socket failure",
    "Search send failure, please check the network connection.",
    "Set success",
    "ERROR Incorrect username or password",
    "Lack of user rights  Lack",  // 125
    "Find",
    "One Key Set",
    "Apply",
    "Close",
    "General",  // 130
    "Others",
    "Name:",
    "HTTP Port:",
    "Network:",
    "IP:",  // 135
    "Sub Mask:",
    "Gateway:",
    "Primary DNS:",
    "Secondary DNS:",
    "Inner access:",  // 140
    "Open",
    "Custom",
    "Auto",
    "Version:",
    "MAC:",  // 145
    "DDNS Password:",
    "UID:",
    "Manual Upgrade",
    "Fixed IP",
    "Dynamic IP",  // 150
    "The network is not \"Fixed IP\", this operation could not be done.",
    "Sure to configurate IP Camera according to current computer configuration?",
    "Validate Authentication",
    "Account:",
    "Password:",  // 155
    "OK",
    "Cancel",
    "IP Camera Finder",
    "About",
    "Smart Upgrade",  // 160
    "Upgrade Firmware",
    "Web UI Firmware",
    "System Firmware",
    "File:",
    "Upgrade",  // 165
    "Exit",
    "Open",
    "No upgrade file is selected",
    "Unable to connect to the camera",
    "Upgrade Web UI Firmware...",  // 170
    "Web UI Firmware upgrade to complete reboot...",
    "Web UI Firmware upgrade failed",
    "Upgrade System Firmware...",
    "System Firmware upgrade to complete reboot...",
    "System Firmware upgrade failed",  // 175
    "This upgrade is completed",
    "Other upgrades, error codes",
    "Smart upgrading refers to the automatic upgrading of system firmware. System firmware is the basic function "
    "of network camera to realize system level firmware package. Upgrading has certain risk. If it is unknown, "
    "please contact with company's technical support. " SUPPORT_LINE,
    "The default account number of the camera is admin and the password is 413627. If it has been modified, please "
    "enter the account and password before the upgrade. Click the \"Upgrade Firmware\" button to complete the search "
    "and update of the latest firmware version.",
    "Camera Account:",  // 180
    "Camera Password:",
    "Upgrade Firmware",
    "Operation Log",
    "The device is connected to normal",
    "The current device firmware version is",  // 185
    "The latest device firmware version is",
    "Failure to read the latest firmware version",
    "Begin upgrade...",
    "Cancel the upgrade",
    "The device is the latest firmware, Please confirm whether to continue the upgrade?",  // 190
    "Update file selection error",
    "Set",
    "Set UID:",
    "Set the UID successfully, please restart the device.",
    "Failed to set UID",  // 195
    "UID cannot be empty",
    "The UID format is incorrect. Please re-enter.",
    "Finds IP cameras on the local network and sets up their network settings.",  // 198
    "Interface language",
    "The selected network adapter has no valid IPv4 address, so One Key Set cannot be done.",  // 200
    "The camera did not report a valid IPv4 address, so One Key Set cannot be done.",
    "The HTTP port must be a number from 1 to 65535.",
    "The account and the password can each be at most 31 bytes long.",
    "The camera restarted but still reports version",  // 204
    "The path of the upgrade file is too long (at most 255 bytes)",
    "The camera account, password or address is too long (at most 63 bytes each)",
    // Warnings before new network settings are sent; each is followed by a
    // blank and what it is about.
    "Address used by another camera:",  // 207
    "Address used by this computer:",
    "The new address is not a valid IPv4 address:",
    "The subnet mask is not valid:",  // 210
    "The gateway is outside the new subnet:",
    "Send the settings anyway?",
    // Address rules and One Key Set's refusal.
    "The new address is reserved and cannot be a camera's:",  // 213
    "The new address is the subnet's network or broadcast address:",
    "The subnet mask leaves no address for hosts:",  // 215
    "The gateway is the camera's own address:",
    "Every address of the adapter's subnet is in use, so One Key Set cannot be done.",
    "The camera restarted with the same version %s. If the file holds another version, the camera did not take it.",  // 218
    "The camera's web server answered %s",
    "The camera's status has no firmware version",
    // Manual Upgrade after the login, when the camera has left the list;
    // followed by a blank and the camera's MAC and address.
    "The camera is no longer in the list, so the upgrade was not started:",  // 221
    // Conflicts in the camera list; followed by a blank and the other party.
    "The same MAC address also answers at:",
    "Conflict on the network",  // 223
    // The range assignment dialog.
    "&Assign Addresses...",  // 224
    "&First address:",
    "Subnet &mask:",
    "&Gateway:",
    "DNS &1:",
    "DNS &2:",  // 229
    "&Order:",
    "As listed",
    "By MAC address",
    "By current address",
    "Camera name",  // 234
    "MAC address",
    "Current address",
    "New address",
    "Result",
    "&Start",  // 239
    "&Export...",
    "Confirmed",
    "Already in place",
    "Account refused",
    "Not confirmed",  // 244
    "Not sent",
    "Not on the network",
    "Sending...",
    "No free address left in the subnet",
    "%1 cameras get new addresses; %2 already have them.",  // 249
    "%1 problems must be mended before the assignment can start.",
    "The subnet is %1 addresses short.",
    "%1 of %2 cameras done",
    "The addresses are still being assigned. Stop now and close? Cameras already sent may still change.",
    "The file could not be written:",  // 254
    "Stopping: waiting for the cameras already sent...",
    "CSV files (*.csv)",
    // ONVIF cameras.
    "ONVIF",  // 257
    "Firmware upgrades of this camera (ONVIF) are not supported here.",
    "The camera's settings could not be read through ONVIF:",
    "The camera did not take the new settings:",
    "The camera accepted the new settings, but it has not yet answered at its new address.",  // 261
};

// Same order and count as the English table, so an index means the same text in each language.
// Text 101 stays in English. Texts 178 and 179 are again each built from concatenated literals,
// and 178 ends with the support line. Texts ending in a colon are followed by a blank and a value,
// as the header's index comments describe, so translations keep the trailing colon.
const StringTable kStringsChinese = {
    "About Vistrel(&A)...",  // 101
    "当前计算机",
    "网络适配器:",
    "IP地址:",
    "子网掩码:",  // 105
    "网关:",
    "首选DNS:",
    "备用DNS:",
    "摄像机",
    "摄像机信息",  // 110
    "模式",
    "名称",
    "IP地址",
    "端口",
    "共有摄像机:",  // 115
    "导出",
    "提示",
    "没有网卡信息",
    "局域网搜索初始化失败",
    "更新线程初始化失败",  // 120
    "搜索套接字初始化失败",
    "搜索请求发送失败，请检查网络连接。",
    "设置成功",
    "错误：用户名或密码不正确",
    "用户权限不足",  // 125
    "搜索",
    "一键设置",
    "应用",
    "关闭",
    "常规",  // 130
    "其他",
    "名称:",
    "HTTP端口:",
    "网络:",
    "IP地址:",  // 135
    "子网掩码:",
    "网关:",
    "首选DNS:",
    "备用DNS:",
    "内网访问:",  // 140
    "打开",
    "自定义",
    "自动",
    "版本:",
    "MAC地址:",  // 145
    "DDNS密码:",
    "UID:",
    "手动升级",
    "固定IP地址 (静态IP)",
    "自动获取IP地址 (动态IP)",  // 150
    "当前连网方式不是\"固定IP地址 (静态IP)\", 不能使用一键设置功能.",
    "确定要按照当前计算机的网络配置设置网络摄像机吗？",
    "权限",
    "账号:",
    "密码:",  // 155
    "确定",
    "取消",
    "网络摄像机查找器",
    "关于",
    "智能升级",  // 160
    "请选择升级软件",
    "应用固件",
    "系统固件",
    "文件:",
    "升级",  // 165
    "退出",
    "打开",
    "未选择升级文件",
    "无法连接到摄像机",
    "正在升级应用固件...",  // 170
    "应用固件升级完成，正在重启...",
    "应用固件升级失败",
    "正在升级系统固件...",
    "系统固件升级完成，正在重启...",
    "系统固件升级失败",  // 175
    "本次升级已完成",
    "其他升级错误，错误码",
    "智能升级是指自动升级系统固件。系统固件是网络摄像机实现系统级功能的基础固件包。升级存在一定风险，"
    "如有不明之处，请联系公司技术支持。 " SUPPORT_LINE,
    "摄像机的默认账号为admin，密码为413627。如已修改，请在升级前输入账号和密码。点击“升级固件”按钮，"
    "完成最新固件版本的查询和更新。",
    "摄像机账号:",  // 180
    "摄像机密码:",
    "升级固件",
    "操作日志",
    "设备连接正常",
    "当前设备固件版本为",  // 185
    "最新设备固件版本为",
    "读取最新固件版本失败",
    "开始升级...",
    "取消升级",
    "设备已是最新固件，是否确认继续升级？",  // 190
    "升级文件选择错误",
    "设置",
    "设置UID:",
    "UID设置成功，请重启设备。",
    "UID设置失败",  // 195
    "UID不能为空",
    "UID格式不正确，请重新输入。",
    "在局域网中查找网络摄像机，并设置其网络参数。",  // 198
    "界面语言",
    "所选网卡没有有效的IPv4地址，无法进行一键设置。",  // 200
    "摄像机没有报告有效的IPv4地址，无法进行一键设置。",
    "HTTP端口必须是1到65535之间的数字。",
    "账号和密码的长度各不能超过31个字节。",
    "摄像机已重新启动，但报告的版本仍是",  // 204
    "升级文件的路径太长（最多255字节）",
    "摄像机的账号、密码或地址太长（每项最多63字节）",
    "此地址已被另一台摄像机使用:",  // 207
    "此地址已被本计算机使用:",
    "新地址不是有效的IPv4地址:",
    "子网掩码无效:",  // 210
    "网关不在新的子网内:",
    "仍要发送这些设置吗?",
    "新地址是保留地址，不能用于摄像机:",  // 213
    "新地址是子网的网络地址或广播地址:",
    "子网掩码没有留下可用的主机地址:",  // 215
    "网关就是摄像机自己的地址:",
    "网卡所在子网的地址已全部被占用，无法进行一键设置。",
    "摄像机重新启动后仍是同一版本 %s。如果文件中是其他版本，说明摄像机没有接受它。",  // 218
    "摄像机的网页服务器返回了 %s",
    "摄像机的状态中没有固件版本",
    "该摄像机已不在列表中，未开始升级:",  // 221
    "相同的MAC地址也在以下地址应答:",
    "网络冲突",  // 223
    // The range assignment dialog.
    "批量分配地址(&A)...",  // 224
    "起始地址(&F):",
    "子网掩码(&M):",
    "网关(&G):",
    "首选DNS(&1):",
    "备用DNS(&2):",  // 229
    "顺序(&O):",
    "按列表顺序",
    "按MAC地址",
    "按当前地址",
    "摄像机名称",  // 234
    "MAC地址",
    "当前地址",
    "新地址",
    "结果",
    "开始(&S)",  // 239
    "导出(&E)...",
    "已确认",
    "已是目标地址",
    "账户被拒绝",
    "未确认",  // 244
    "未发送",
    "不在网络上",
    "正在发送...",
    "子网中没有可用地址",
    "%1 台摄像机将获得新地址；%2 台已是目标地址。",  // 249
    "有 %1 个问题，解决后才能开始分配。",
    "子网中还缺少 %1 个地址。",
    "已完成 %1/%2 台摄像机",
    "正在分配地址。立即停止并关闭吗？已发送的摄像机仍可能更改。",
    "无法写入文件:",  // 254
    "正在停止：等待已发送的摄像机...",
    "CSV 文件 (*.csv)",
    // ONVIF cameras.
    "ONVIF",  // 257
    "此处不支持该摄像机（ONVIF）的固件升级。",
    "无法通过ONVIF读取摄像机的设置:",
    "摄像机未接受新设置:",
    "摄像机已接受新设置，但尚未在新地址应答。",  // 261
};

// Same order and count as the other tables. Text 178 here is a single literal without the support
// line, and 179 is two concatenated literals. Texts 127 and 159 stay in English, and 200, 201 and
// 217 quote "One Key Set" to match 127. Text 252, "%2 台中 %1 台完了", puts the total first. This works
// only because the window fills numbered placeholders: with 3 of 5 done it reads "5 台中 3 台完了".
const StringTable kStringsJapanese = {
    "ソフトウェア情報",  // 101
    "このコンピューター",
    "アダプター:",
    "IPアドレス:",
    "サブネットマスク:",  // 105
    "ゲートウェイ:",
    "優先DNS:",
    "代替DNS:",
    "カメラ",
    "カメラ情報",  // 110
    "モード",
    "名前",
    "IPアドレス",
    "ポート",
    "台数",  // 115
    "エクスポート",
    "エラー",
    "ネットワークカードの情報がありません",
    "LAN検索の初期化に失敗しました",
    "更新スレッドの初期化に失敗しました",  // 120
    "検索ソケットの初期化に失敗しました",
    "検索要求を送信できませんでした。ネットワーク接続を確認してください。",
    "設定しました",
    "エラー：ユーザー名またはパスワードが正しくありません",
    "ユーザー権限が不足しています",  // 125
    "検索",
    "One Key Set",
    "適用",
    "閉じる",
    "一般",  // 130
    "その他",
    "名前:",
    "HTTPポート:",
    "ネットワーク:",
    "IPアドレス:",  // 135
    "サブネットマスク:",
    "ゲートウェイ:",
    "優先DNS:",
    "代替DNS:",
    "内部アクセス:",  // 140
    "開く",
    "カスタム",
    "自動",
    "バージョン:",
    "MACアドレス:",  // 145
    "DDNSパスワード:",
    "UID:",
    "手動アップグレード",
    "固定IP",
    "DHCP",  // 150
    "カメラが固定IPアドレスではないため設定をおこなえません。",
    "現在のコンピューターのネットワーク設定に合わせてIPカメラを設定しますか？",
    "利用者識別",
    "アカウント:",
    "パスワード:",  // 155
    "OK",
    "キャンセル",
    "IPカメラファインダー",
    "About",
    "スマートアップグレード",  // 160
    "ファームウェアをアップグレード",
    "Web UIファームウェア",
    "システムファームウェア",
    "ファイル:",
    "アップグレード",  // 165
    "閉じる",
    "開く",
    "アップグレードファイルが選択されていません",
    "カメラに接続できません",
    "Web UIファームウェアをアップグレードしています...",  // 170
    "Web UIファームウェアのアップグレードが完了しました。再起動しています...",
    "Web UIファームウェアのアップグレードに失敗しました",
    "システムファームウェアをアップグレードしています...",
    "システムファームウェアのアップグレードが完了しました。再起動しています...",
    "システムファームウェアのアップグレードに失敗しました",  // 175
    "アップグレードが完了しました",
    "その他のアップグレードエラー、エラーコード",
    "スマートアップグレードとは、システムファームウェアを自動的にアップグレードすることです。",
    "カメラの初期アカウントはadmin、パスワードは413627です。変更している場合は、アップグレードの前に"
    "アカウントとパスワードを入力してください。",
    "カメラのアカウント:",  // 180
    "カメラのパスワード:",
    "アップグレード開始",
    "操作ログ",
    "デバイスに正常に接続しました",
    "現在のデバイスのファームウェアバージョン:",  // 185
    "最新のデバイスのファームウェアバージョン:",
    "最新のファームウェアバージョンを取得できませんでした",
    "アップグレードを開始します...",
    "アップグレードを中止しました",
    "デバイスのファームウェアは最新です。アップグレードを続行しますか？",  // 190
    "アップグレードファイルの選択が正しくありません",
    "設定",
    "UIDの設定:",
    "UIDを設定しました。デバイスを再起動してください。",
    "UIDを設定できませんでした",  // 195
    "UIDを入力してください",
    "UIDの形式が正しくありません。もう一度入力してください。",
    "ローカルネットワーク上のIPカメラを検索し、ネットワーク設定を行います。",  // 198
    "表示言語",
    "選択したネットワークアダプターに有効なIPv4アドレスがないため、「One Key Set」を実行できません。",  // 200
    "カメラから有効なIPv4アドレスが報告されていないため、「One Key Set」を実行できません。",
    "HTTPポートは1から65535までの数値で入力してください。",
    "アカウントとパスワードはそれぞれ31バイト以内で入力してください。",
    "カメラは再起動しましたが、報告されたバージョンは次のままです:",  // 204
    "アップグレードファイルのパスが長すぎます（最大255バイト）",
    "カメラのアカウント、パスワードまたはアドレスが長すぎます（それぞれ最大63バイト）",
    "このアドレスは別のカメラが使用中です:",  // 207
    "このアドレスはこのコンピューターが使用中です:",
    "新しいアドレスはIPv4アドレスではありません:",
    "サブネットマスクが正しくありません:",  // 210
    "ゲートウェイが新しいサブネットの外です:",
    "それでもこの設定を送信しますか?",
    "新しいアドレスは予約済みのため、カメラには使用できません:",  // 213
    "新しいアドレスはサブネットのネットワークアドレスまたはブロードキャストアドレスです:",
    "サブネットマスクではホストに割り当てるアドレスが残りません:",  // 215
    "ゲートウェイがカメラ自身のアドレスです:",
    "ネットワークアダプターのサブネットのアドレスがすべて使用中のため、「One Key Set」を実行できません。",
    "カメラは同じバージョン %s で再起動しました。ファイルが別のバージョンの場合、カメラはそれを受け入れませんでした。",  // 218
    "カメラのWebサーバーの応答: %s",
    "カメラの状態にファームウェアバージョンがありません",
    "カメラが一覧にないため、アップグレードを開始しませんでした:",  // 221
    "同じMACアドレスが次のアドレスでも応答しています:",
    "ネットワーク上の競合",  // 223
    // The range assignment dialog.
    "アドレスの一括割り当て(&A)...",  // 224
    "開始アドレス(&F):",
    "サブネットマスク(&M):",
    "ゲートウェイ(&G):",
    "優先DNS(&1):",
    "代替DNS(&2):",  // 229
    "順序(&O):",
    "一覧の順",
    "MACアドレス順",
    "現在のアドレス順",
    "カメラ名",  // 234
    "MACアドレス",
    "現在のアドレス",
    "新しいアドレス",
    "結果",
    "開始(&S)",  // 239
    "エクスポート(&E)...",
    "確認済み",
    "設定済み",
    "アカウントが拒否されました",
    "未確認",  // 244
    "未送信",
    "ネットワーク上にありません",
    "送信中...",
    "サブネットに空きアドレスがありません",
    "%1 台のカメラに新しいアドレスを割り当てます。%2 台は設定済みです。",  // 249
    "%1 件の問題があります。解決するまで割り当てを開始できません。",
    "サブネットのアドレスが %1 個不足しています。",
    "%2 台中 %1 台完了",
    "アドレスの割り当て中です。停止して閉じますか？送信済みのカメラは変更される場合があります。",
    "ファイルを書き込めませんでした:",  // 254
    "停止中: 送信済みのカメラを待っています...",
    "CSV ファイル (*.csv)",
    // ONVIF cameras.
    "ONVIF",  // 257
    "このカメラ（ONVIF）のファームウェアアップグレードはここではサポートされていません。",
    "ONVIFでカメラの設定を読み取れませんでした:",
    "カメラは新しい設定を受け付けませんでした:",
    "カメラは新しい設定を受け付けましたが、まだ新しいアドレスで応答していません。",  // 261
};
