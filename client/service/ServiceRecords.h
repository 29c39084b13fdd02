/*
 * Declares the records, data-set answers and array aliases of the trading service. Each record's
 * static visit hands every element's wire name and member to a visitor in one fixed order.
 * typeName gives each record's type name as a string, and isDataSet marks the answers kept as raw
 * XML. Editing a visit line changes what is written and read, while the defaulted operator==
 * compares every member whether it is visited or not.
 */
#pragma once

// The records the trading service exchanges. Each record lists its elements once, in wire order, in its
// visit function; the XML writer and reader, the JSON printer and the WSDL schema are visitors of it.
// Optional elements (strings, arrays, nested records) are std::optional: engaged means "specified", and
// a disengaged element is left out when the record is written.

#include "TXSDateTime.h"
#include "TXSDecimal.h"
#include "XmlFragment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace NS_service {

// Both elements are optional, so a header with only Username set writes no Password element at
// all, which differs from writing an empty one.
struct MyHeader
{
    static constexpr const char *typeName = "MyHeader";

    std::optional<QString> Username;
    std::optional<QString> Password;

    // Self is deduced as MyHeader or const MyHeader, so one element list serves visitors that read
    // members for writing and visitors that assign them while reading; every visit below works
    // this way.
    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("Username", self.Username);
        v("Password", self.Password);
    }

    // Defaulted comparison checks members in declaration order; a disengaged optional never equals
    // an engaged one, even one holding an empty string.
    bool operator==(const MyHeader &) const = default;
};

// Two optional strings; a default-constructed HeartInfo has neither engaged, so it is written with
// no child elements.
struct HeartInfo
{
    static constexpr const char *typeName = "HeartInfo";

    std::optional<QString> ClientSendHeart;
    std::optional<QString> OnlyOneLoginCheck;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("ClientSendHeart", self.ClientSendHeart);
        v("OnlyOneLoginCheck", self.OnlyOneLoginCheck);
    }

    bool operator==(const HeartInfo &) const = default;
};

struct ServerInfo
{
    static constexpr const char *typeName = "ServerInfo";

    std::optional<QString> name;
    // Nothing here checks url; if such a value is handed to HttpTransport::post, only http and
    // https addresses are accepted there.
    std::optional<QString> url;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("name", self.name);
        v("url", self.url);
    }

    bool operator==(const ServerInfo &) const = default;
};

struct AccountInfo
{
    static constexpr const char *typeName = "AccountInfo";

    // The only unsigned element in these records, holding 0 to 4294967295; not optional, so it is
    // always written.
    quint32 accountID = 0;
    std::optional<QString> accountName;
    std::optional<QString> accountType;
    std::optional<QString> accountGroup;
    // A plain bool, always written and false unless set.
    bool canJiaoYi_for_Group = false;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("accountID", self.accountID);
        v("accountName", self.accountName);
        v("accountType", self.accountType);
        v("accountGroup", self.accountGroup);
        v("canJiaoYi_for_Group", self.canJiaoYi_for_Group);
    }

    bool operator==(const AccountInfo &) const = default;
};

struct LoginInfo
{
    static constexpr const char *typeName = "LoginInfo";

    // Disengaged means the list element is absent; an engaged empty list is a present but empty
    // element, and the two compare unequal.
    std::optional<QList<AccountInfo>> acountList;
    std::optional<QString> information;
    // errCode and huiyuan_dengji are plain integers, always written and 0 when not set.
    qint32 errCode = 0;
    qint32 huiyuan_dengji = 0;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("acountList", self.acountList);
        v("information", self.information);
        v("errCode", self.errCode);
        v("huiyuan_dengji", self.huiyuan_dengji);
    }

    bool operator==(const LoginInfo &) const = default;
};

// Repeats LoginInfo's four elements with the same names and order, then adds dasai and dasai_info
// at the end; it is a separate type, so moving a value between the two means copying members one
// by one.
struct LoginInfo201003
{
    static constexpr const char *typeName = "LoginInfo201003";

    std::optional<QList<AccountInfo>> acountList;
    std::optional<QString> information;
    qint32 errCode = 0;
    qint32 huiyuan_dengji = 0;
    qint32 dasai = 0;
    std::optional<QString> dasai_info;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("acountList", self.acountList);
        v("information", self.information);
        v("errCode", self.errCode);
        v("huiyuan_dengji", self.huiyuan_dengji);
        v("dasai", self.dasai);
        v("dasai_info", self.dasai_info);
    }

    bool operator==(const LoginInfo201003 &) const = default;
};

// Every element is a TXSDecimal and none is optional, so all seven are always present when the
// record is written.
struct JiaoYiShiJianInfo
{
    static constexpr const char *typeName = "JiaoYiShiJianInfo";

    TXSDecimal buy_shouxufei;
    TXSDecimal sell_shouxufei;
    TXSDecimal buy_shui;
    TXSDecimal sell_shui;
    TXSDecimal jijin_shouxufei;
    TXSDecimal quanzheng_shouxufei;
    TXSDecimal guohufei;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("buy_shouxufei", self.buy_shouxufei);
        v("sell_shouxufei", self.sell_shouxufei);
        v("buy_shui", self.buy_shui);
        v("sell_shui", self.sell_shui);
        v("jijin_shouxufei", self.jijin_shouxufei);
        v("quanzheng_shouxufei", self.quanzheng_shouxufei);
        v("guohufei", self.guohufei);
    }

    bool operator==(const JiaoYiShiJianInfo &) const = default;
};

// Five plain qint32 elements with no optional among them; each is written even when it is 0.
struct JiaoYiShiJianControlInfo
{
    static constexpr const char *typeName = "JiaoYiShiJianControlInfo";

    qint32 BuySell = 0;
    qint32 preBuySell = 0;
    qint32 Manage = 0;
    qint32 JiaoYiRi = 0;
    qint32 In930_1500 = 0;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("BuySell", self.BuySell);
        v("preBuySell", self.preBuySell);
        v("Manage", self.Manage);
        v("JiaoYiRi", self.JiaoYiRi);
        v("In930_1500", self.In930_1500);
    }

    bool operator==(const JiaoYiShiJianControlInfo &) const = default;
};

// FileNameList and FileLenList are separate optionals; nothing in the record keeps them engaged
// together or of equal length.
struct UpgradeInfo200908
{
    static constexpr const char *typeName = "UpgradeInfo200908";

    std::optional<QString> version;
    // Not optional, so it is written as false when never set.
    bool isMust = false;
    std::optional<QString> upgradeProgramName;
    std::optional<QString> excuteProgramName;
    std::optional<QStringList> FileNameList;
    std::optional<QList<qint32>> FileLenList;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("version", self.version);
        v("isMust", self.isMust);
        v("upgradeProgramName", self.upgradeProgramName);
        v("excuteProgramName", self.excuteProgramName);
        v("FileNameList", self.FileNameList);
        v("FileLenList", self.FileLenList);
    }

    bool operator==(const UpgradeInfo200908 &) const = default;
};

// Three independent lists: FileNameList, FileNameList_download and FileLenList may each be engaged
// or not on its own.
struct PluginInfo
{
    static constexpr const char *typeName = "PluginInfo";

    std::optional<QString> clsd;
    bool ret = false;
    qint32 ver = 0;
    bool isMust = false;
    std::optional<QStringList> FileNameList;
    std::optional<QStringList> FileNameList_download;
    // qint32 elements, so each length stays within the signed 32-bit range.
    std::optional<QList<qint32>> FileLenList;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("clsd", self.clsd);
        v("ret", self.ret);
        v("ver", self.ver);
        v("isMust", self.isMust);
        v("FileNameList", self.FileNameList);
        v("FileNameList_download", self.FileNameList_download);
        v("FileLenList", self.FileLenList);
    }

    bool operator==(const PluginInfo &) const = default;
};

// ret is always written ahead of the two optional string lists, whatever they hold.
struct PluginList
{
    static constexpr const char *typeName = "PluginList";

    bool ret = false;
    std::optional<QStringList> lst;
    std::optional<QStringList> CLSDlst;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("ret", self.ret);
        v("lst", self.lst);
        v("CLSDlst", self.CLSDlst);
    }

    bool operator==(const PluginList &) const = default;
};

// count is its own element and is written as stored; nothing here derives it from the size of
// lines or urls, so a record with three lines and count 0 is written that way.
struct Gong_Gao
{
    static constexpr const char *typeName = "Gong_Gao";

    std::optional<QStringList> lines;
    std::optional<QStringList> urls;
    qint32 count = 0;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("lines", self.lines);
        v("urls", self.urls);
        v("count", self.count);
    }

    bool operator==(const Gong_Gao &) const = default;
};

// All six elements are optional strings, so every value, has and autologin included, travels as
// text and is not parsed by the record.
struct POPNewsInfo
{
    static constexpr const char *typeName = "POPNewsInfo";

    std::optional<QString> has;
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> context;
    std::optional<QString> url;
    std::optional<QString> autologin;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("has", self.has);
        v("id", self.id);
        v("title", self.title);
        v("context", self.context);
        v("url", self.url);
        v("autologin", self.autologin);
    }

    bool operator==(const POPNewsInfo &) const = default;
};

// startTime and endTime are TXSDateTime values rather than optionals, so they are always written,
// unlike the optional GroupID and GroupName.
struct GroupInfo
{
    static constexpr const char *typeName = "GroupInfo";

    std::optional<QString> GroupID;
    std::optional<QString> GroupName;
    TXSDateTime startTime;
    TXSDateTime endTime;
    qint32 groupcount = 0;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("GroupID", self.GroupID);
        v("GroupName", self.GroupName);
        v("startTime", self.startTime);
        v("endTime", self.endTime);
        v("groupcount", self.groupcount);
    }

    bool operator==(const GroupInfo &) const = default;
};

// Starts with the same five elements as GroupInfo, in the same order, and appends TSID, UserSheke,
// flID, quanxian and feiyong.
struct GroupInfo_201104
{
    static constexpr const char *typeName = "GroupInfo_201104";

    std::optional<QString> GroupID;
    std::optional<QString> GroupName;
    TXSDateTime startTime;
    TXSDateTime endTime;
    qint32 groupcount = 0;
    qint32 TSID = 0;
    bool UserSheke = false;
    qint32 flID = 0;
    qint32 quanxian = 0;
    // The last element on the wire; like every TXSDecimal member here it is not optional.
    TXSDecimal feiyong;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("GroupID", self.GroupID);
        v("GroupName", self.GroupName);
        v("startTime", self.startTime);
        v("endTime", self.endTime);
        v("groupcount", self.groupcount);
        v("TSID", self.TSID);
        v("UserSheke", self.UserSheke);
        v("flID", self.flID);
        v("quanxian", self.quanxian);
        v("feiyong", self.feiyong);
    }

    bool operator==(const GroupInfo_201104 &) const = default;
};

// Carries starttime and endtime as optional strings, not as the TXSDateTime that GroupInfo uses,
// so no date conversion happens for this record.
struct GroupListInfo4BCB
{
    static constexpr const char *typeName = "GroupListInfo4BCB";

    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> admin;
    std::optional<QString> starttime;
    std::optional<QString> endtime;
    std::optional<QString> peopleCount;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("id", self.id);
        v("name", self.name);
        v("admin", self.admin);
        v("starttime", self.starttime);
        v("endtime", self.endtime);
        v("peopleCount", self.peopleCount);
    }

    bool operator==(const GroupListInfo4BCB &) const = default;
};

// The largest record: 56 elements, each visited once in the order the members are declared, mixing
// optional strings, TXSDecimal, qint32 and one TXSDateTime.
struct AccountInfoDetail
{
    static constexpr const char *typeName = "AccountInfoDetail";

    std::optional<QString> id;
    std::optional<QString> loginName;
    std::optional<QString> shichangleibie;
    std::optional<QString> tuantimingcheng;
    TXSDecimal xianjinyue;
    TXSDecimal gupiaoshizhi;
    TXSDecimal gushishizhi;
    TXSDecimal dongjiezijin;
    TXSDecimal yingkuizonge;
    TXSDecimal zuotianshizhi;
    TXSDecimal jinrishouyi;
    qint32 jintianpaihang = 0;
    TXSDecimal shangzhoushizhi;
    TXSDecimal jinzhoushouyi;
    qint32 jinzhoupaihang = 0;
    TXSDecimal shangyueshizhi;
    TXSDecimal jinyueshouyi;
    qint32 jinyuepaihang = 0;
    TXSDecimal shangjishizhi;
    TXSDecimal jinjishouyi;
    qint32 jinjipaihang = 0;
    TXSDecimal shangnianshizhi;
    TXSDecimal jinnianshouyi;
    qint32 jinnianpaihang = 0;
    qint32 tuantijintianpaihang = 0;
    qint32 tuantijinzhoupaihang = 0;
    qint32 tuantijinyuepaihang = 0;
    qint32 tuantijinjipaihang = 0;
    qint32 tuantijinnianpaihang = 0;
    TXSDecimal zongzichan;
    std::optional<QString> huiyuanjibie;
    qint32 jifen = 0;
    qint32 renqi = 0;
    TXSDecimal gushishizhibeifen;
    std::optional<QString> shifougongkaizhanghu;
    qint32 grouppass = 0;
    qint32 groupid = 0;
    qint32 fufeichakan = 0;
    TXSDecimal meicifeiyong;
    qint32 jisuanpaihang = 0;
    qint32 yijingbaoming = 0;
    qint32 isteacher = 0;
    qint32 kaihujine = 0;
    // The only date element in this record, and it is always written.
    TXSDateTime kaihuriqi;
    qint32 actived = 0;
    qint32 jintianchongzhi = 0;
    qint32 jinzhouchongzhi = 0;
    qint32 jinrichongzhi = 0;
    qint32 jinjichongzhi = 0;
    qint32 jinnianchongzhi = 0;
    qint32 jintianzhichu = 0;
    qint32 jinzhouzhichu = 0;
    qint32 jinyuezhichu = 0;
    qint32 jinjizhichu = 0;
    qint32 jinnianzhichu = 0;
    qint32 yestodaypaihang = 0;

    // A member added without a matching line here is neither written nor read, yet operator==
    // still compares it; a line placed out of order moves that element on the wire.
    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("id", self.id);
        v("loginName", self.loginName);
        v("shichangleibie", self.shichangleibie);
        v("tuantimingcheng", self.tuantimingcheng);
        v("xianjinyue", self.xianjinyue);
        v("gupiaoshizhi", self.gupiaoshizhi);
        v("gushishizhi", self.gushishizhi);
        v("dongjiezijin", self.dongjiezijin);
        v("yingkuizonge", self.yingkuizonge);
        v("zuotianshizhi", self.zuotianshizhi);
        v("jinrishouyi", self.jinrishouyi);
        v("jintianpaihang", self.jintianpaihang);
        v("shangzhoushizhi", self.shangzhoushizhi);
        v("jinzhoushouyi", self.jinzhoushouyi);
        v("jinzhoupaihang", self.jinzhoupaihang);
        v("shangyueshizhi", self.shangyueshizhi);
        v("jinyueshouyi", self.jinyueshouyi);
        v("jinyuepaihang", self.jinyuepaihang);
        v("shangjishizhi", self.shangjishizhi);
        v("jinjishouyi", self.jinjishouyi);
        v("jinjipaihang", self.jinjipaihang);
        v("shangnianshizhi", self.shangnianshizhi);
        v("jinnianshouyi", self.jinnianshouyi);
        v("jinnianpaihang", self.jinnianpaihang);
        v("tuantijintianpaihang", self.tuantijintianpaihang);
        v("tuantijinzhoupaihang", self.tuantijinzhoupaihang);
        v("tuantijinyuepaihang", self.tuantijinyuepaihang);
        v("tuantijinjipaihang", self.tuantijinjipaihang);
        v("tuantijinnianpaihang", self.tuantijinnianpaihang);
        v("zongzichan", self.zongzichan);
        v("huiyuanjibie", self.huiyuanjibie);
        v("jifen", self.jifen);
        v("renqi", self.renqi);
        v("gushishizhibeifen", self.gushishizhibeifen);
        v("shifougongkaizhanghu", self.shifougongkaizhanghu);
        v("grouppass", self.grouppass);
        v("groupid", self.groupid);
        v("fufeichakan", self.fufeichakan);
        v("meicifeiyong", self.meicifeiyong);
        v("jisuanpaihang", self.jisuanpaihang);
        v("yijingbaoming", self.yijingbaoming);
        v("isteacher", self.isteacher);
        v("kaihujine", self.kaihujine);
        v("kaihuriqi", self.kaihuriqi);
        v("actived", self.actived);
        v("jintianchongzhi", self.jintianchongzhi);
        v("jinzhouchongzhi", self.jinzhouchongzhi);
        v("jinrichongzhi", self.jinrichongzhi);
        v("jinjichongzhi", self.jinjichongzhi);
        v("jinnianchongzhi", self.jinnianchongzhi);
        v("jintianzhichu", self.jintianzhichu);
        v("jinzhouzhichu", self.jinzhouzhichu);
        v("jinyuezhichu", self.jinyuezhichu);
        v("jinjizhichu", self.jinjizhichu);
        v("jinnianzhichu", self.jinnianzhichu);
        v("yestodaypaihang", self.yestodaypaihang);
    }

    bool operator==(const AccountInfoDetail &) const = default;
};

// The scalar prices and amounts are always written; the four order-book lists are optional and
// independent, so their lengths are not tied to each other here.
struct STRUCTExV3
{
    static constexpr const char *typeName = "STRUCTExV3";

    // Not optional, so a record with no time set still writes this element.
    TXSDateTime m_time;
    std::optional<QString> m_wMarket;
    std::optional<QString> m_szLabel;
    std::optional<QString> m_szName;
    TXSDecimal m_fLastClose;
    TXSDecimal m_fOpen;
    TXSDecimal m_fHigh;
    TXSDecimal m_fLow;
    TXSDecimal m_fNewPrice;
    TXSDecimal m_fVolume;
    TXSDecimal m_fAmount;
    std::optional<QList<TXSDecimal>> m_fBuyPrice;
    std::optional<QList<TXSDecimal>> m_fBuyVolume;
    std::optional<QList<TXSDecimal>> m_fSellPrice;
    std::optional<QList<TXSDecimal>> m_fSellVolume;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("m_time", self.m_time);
        v("m_wMarket", self.m_wMarket);
        v("m_szLabel", self.m_szLabel);
        v("m_szName", self.m_szName);
        v("m_fLastClose", self.m_fLastClose);
        v("m_fOpen", self.m_fOpen);
        v("m_fHigh", self.m_fHigh);
        v("m_fLow", self.m_fLow);
        v("m_fNewPrice", self.m_fNewPrice);
        v("m_fVolume", self.m_fVolume);
        v("m_fAmount", self.m_fAmount);
        v("m_fBuyPrice", self.m_fBuyPrice);
        v("m_fBuyVolume", self.m_fBuyVolume);
        v("m_fSellPrice", self.m_fSellPrice);
        v("m_fSellVolume", self.m_fSellVolume);
    }

    bool operator==(const STRUCTExV3 &) const = default;
};

// userID and SourceID are qint32 here, while loginName and leibie are optional strings;
// preBuyPrice and preSellPrice are always written.
struct CheDanInfo
{
    static constexpr const char *typeName = "CheDanInfo";

    std::optional<QString> label;
    std::optional<QString> name;
    TXSDecimal dongJieZiJin;
    qint32 guPiaoCount = 0;
    qint32 userID = 0;
    std::optional<QString> loginName;
    std::optional<QString> leibie;
    qint32 SourceID = 0;
    TXSDecimal preBuyPrice;
    TXSDecimal preSellPrice;
    qint32 isvipcount = 0;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("label", self.label);
        v("name", self.name);
        v("dongJieZiJin", self.dongJieZiJin);
        v("guPiaoCount", self.guPiaoCount);
        v("userID", self.userID);
        v("loginName", self.loginName);
        v("leibie", self.leibie);
        v("SourceID", self.SourceID);
        v("preBuyPrice", self.preBuyPrice);
        v("preSellPrice", self.preSellPrice);
        v("isvipcount", self.isvipcount);
    }

    bool operator==(const CheDanInfo &) const = default;
};

// Also nested inside ChiGu_forYingKuiInfo as its sellInfo element, so a change to its elements
// changes that record's output too.
struct ChiGu_forSellInfo
{
    static constexpr const char *typeName = "ChiGu_forSellInfo";

    qint32 SourceID = 0;
    std::optional<QString> label;
    std::optional<QString> name;
    qint32 num_CanSell = 0;
    TXSDecimal chengbenJG;
    TXSDecimal baobenJG;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("SourceID", self.SourceID);
        v("label", self.label);
        v("name", self.name);
        v("num_CanSell", self.num_CanSell);
        v("chengbenJG", self.chengbenJG);
        v("baobenJG", self.baobenJG);
    }

    bool operator==(const ChiGu_forSellInfo &) const = default;
};

struct ChiGu_forYingKuiInfo
{
    static constexpr const char *typeName = "ChiGu_forYingKuiInfo";

    qint32 userID = 0;
    qint32 isvipcount = 0;
    std::optional<QString> loginName;
    qint32 num_left = 0;
    TXSDecimal zhiyingJG;
    TXSDecimal zhisunJG;
    // The only nested record in ChiGu_forYingKuiInfo; when disengaged no sellInfo element is
    // written, and when engaged it is visited under the name sellInfo.
    std::optional<ChiGu_forSellInfo> sellInfo;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("userID", self.userID);
        v("isvipcount", self.isvipcount);
        v("loginName", self.loginName);
        v("num_left", self.num_left);
        v("zhiyingJG", self.zhiyingJG);
        v("zhisunJG", self.zhisunJG);
        v("sellInfo", self.sellInfo);
    }

    bool operator==(const ChiGu_forYingKuiInfo &) const = default;
};

// All 15 elements are optional strings, so the quantities and prices here stay text as received
// and must be converted before any arithmetic.
struct ChiGu_forAcoutInformationInfo4BCB
{
    static constexpr const char *typeName = "ChiGu_forAcoutInformationInfo4BCB";

    std::optional<QString> label;
    std::optional<QString> name;
    std::optional<QString> shengyushuliang;
    std::optional<QString> kemaishuliang;
    std::optional<QString> chengjiaojia;
    std::optional<QString> chengbenjia;
    std::optional<QString> baobenjia;
    std::optional<QString> xianjia;
    std::optional<QString> zhiyingjia;
    std::optional<QString> zhisunjia;
    std::optional<QString> songgushu;
    std::optional<QString> fenhongjine;
    std::optional<QString> peigushu;
    std::optional<QString> yinkui;
    std::optional<QString> yinkuibili;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("label", self.label);
        v("name", self.name);
        v("shengyushuliang", self.shengyushuliang);
        v("kemaishuliang", self.kemaishuliang);
        v("chengjiaojia", self.chengjiaojia);
        v("chengbenjia", self.chengbenjia);
        v("baobenjia", self.baobenjia);
        v("xianjia", self.xianjia);
        v("zhiyingjia", self.zhiyingjia);
        v("zhisunjia", self.zhisunjia);
        v("songgushu", self.songgushu);
        v("fenhongjine", self.fenhongjine);
        v("peigushu", self.peigushu);
        v("yinkui", self.yinkui);
        v("yinkuibili", self.yinkuibili);
    }

    bool operator==(const ChiGu_forAcoutInformationInfo4BCB &) const = default;
};

// Eighteen optional strings in a fixed order; JiaoYiLiuShuiInfo4BCB_forExportExcel repeats this
// order and adds three more.
struct JiaoYiLiuShuiInfo4BCB
{
    static constexpr const char *typeName = "JiaoYiLiuShuiInfo4BCB";

    std::optional<QString> jiaoleibie;
    std::optional<QString> jiaoyixingzhi;
    std::optional<QString> label;
    std::optional<QString> name;
    std::optional<QString> fashengshuliang;
    std::optional<QString> mairujia;
    std::optional<QString> maichujia;
    std::optional<QString> prebuyjia;
    std::optional<QString> preselljia;
    std::optional<QString> chengjiaojine;
    std::optional<QString> kouchufeiyong;
    std::optional<QString> hejijine;
    std::optional<QString> dongjiezijin;
    std::optional<QString> jiaoyiyinkui;
    std::optional<QString> jiaoyishijian;
    std::optional<QString> jieguo;
    std::optional<QString> aacountName;
    std::optional<QString> aacountType;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("jiaoleibie", self.jiaoleibie);
        v("jiaoyixingzhi", self.jiaoyixingzhi);
        v("label", self.label);
        v("name", self.name);
        v("fashengshuliang", self.fashengshuliang);
        v("mairujia", self.mairujia);
        v("maichujia", self.maichujia);
        v("prebuyjia", self.prebuyjia);
        v("preselljia", self.preselljia);
        v("chengjiaojine", self.chengjiaojine);
        v("kouchufeiyong", self.kouchufeiyong);
        v("hejijine", self.hejijine);
        v("dongjiezijin", self.dongjiezijin);
        v("jiaoyiyinkui", self.jiaoyiyinkui);
        v("jiaoyishijian", self.jiaoyishijian);
        v("jieguo", self.jieguo);
        v("aacountName", self.aacountName);
        v("aacountType", self.aacountType);
    }

    bool operator==(const JiaoYiLiuShuiInfo4BCB &) const = default;
};

// The same first eighteen elements as JiaoYiLiuShuiInfo4BCB, then ID, userID and loginName; userID
// is a string here, while CheDanInfo and ChiGu_forYingKuiInfo hold it as qint32.
struct JiaoYiLiuShuiInfo4BCB_forExportExcel
{
    static constexpr const char *typeName = "JiaoYiLiuShuiInfo4BCB_forExportExcel";

    std::optional<QString> jiaoleibie;
    std::optional<QString> jiaoyixingzhi;
    std::optional<QString> label;
    std::optional<QString> name;
    std::optional<QString> fashengshuliang;
    std::optional<QString> mairujia;
    std::optional<QString> maichujia;
    std::optional<QString> prebuyjia;
    std::optional<QString> preselljia;
    std::optional<QString> chengjiaojine;
    std::optional<QString> kouchufeiyong;
    std::optional<QString> hejijine;
    std::optional<QString> dongjiezijin;
    std::optional<QString> jiaoyiyinkui;
    std::optional<QString> jiaoyishijian;
    std::optional<QString> jieguo;
    std::optional<QString> aacountName;
    std::optional<QString> aacountType;
    std::optional<QString> ID;
    std::optional<QString> userID;
    std::optional<QString> loginName;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("jiaoleibie", self.jiaoleibie);
        v("jiaoyixingzhi", self.jiaoyixingzhi);
        v("label", self.label);
        v("name", self.name);
        v("fashengshuliang", self.fashengshuliang);
        v("mairujia", self.mairujia);
        v("maichujia", self.maichujia);
        v("prebuyjia", self.prebuyjia);
        v("preselljia", self.preselljia);
        v("chengjiaojine", self.chengjiaojine);
        v("kouchufeiyong", self.kouchufeiyong);
        v("hejijine", self.hejijine);
        v("dongjiezijin", self.dongjiezijin);
        v("jiaoyiyinkui", self.jiaoyiyinkui);
        v("jiaoyishijian", self.jiaoyishijian);
        v("jieguo", self.jieguo);
        v("aacountName", self.aacountName);
        v("aacountType", self.aacountType);
        v("ID", self.ID);
        v("userID", self.userID);
        v("loginName", self.loginName);
    }

    bool operator==(const JiaoYiLiuShuiInfo4BCB_forExportExcel &) const = default;
};

// Three optional strings, then five groups of two qint32 values followed by one TXSDecimal, each
// group sharing a name prefix; only the three strings can be left out.
struct JiaoYiLiuShuiInfo_pandian20090606
{
    static constexpr const char *typeName = "JiaoYiLiuShuiInfo_pandian20090606";

    std::optional<QString> code;
    std::optional<QString> name;
    std::optional<QString> date0;
    qint32 mr_maidan_sl = 0;
    qint32 mr_maidan_count = 0;
    TXSDecimal mr_maidan_je;
    qint32 mr_shishi_sl = 0;
    qint32 mr_shishi_count = 0;
    TXSDecimal mr_shishi_je;
    qint32 mc_maidan_sl = 0;
    qint32 mc_maidan_count = 0;
    TXSDecimal mc_maidan_je;
    qint32 mc_shishi_sl = 0;
    qint32 mc_shishi_count = 0;
    TXSDecimal mc_shishi_je;
    qint32 mc_yingkui_sl = 0;
    qint32 mc_yingkui_count = 0;
    TXSDecimal mc_yingkui_je;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("code", self.code);
        v("name", self.name);
        v("date0", self.date0);
        v("mr_maidan_sl", self.mr_maidan_sl);
        v("mr_maidan_count", self.mr_maidan_count);
        v("mr_maidan_je", self.mr_maidan_je);
        v("mr_shishi_sl", self.mr_shishi_sl);
        v("mr_shishi_count", self.mr_shishi_count);
        v("mr_shishi_je", self.mr_shishi_je);
        v("mc_maidan_sl", self.mc_maidan_sl);
        v("mc_maidan_count", self.mc_maidan_count);
        v("mc_maidan_je", self.mc_maidan_je);
        v("mc_shishi_sl", self.mc_shishi_sl);
        v("mc_shishi_count", self.mc_shishi_count);
        v("mc_shishi_je", self.mc_shishi_je);
        v("mc_yingkui_sl", self.mc_yingkui_sl);
        v("mc_yingkui_count", self.mc_yingkui_count);
        v("mc_yingkui_je", self.mc_yingkui_je);
    }

    bool operator==(const JiaoYiLiuShuiInfo_pandian20090606 &) const = default;
};

// Five optional strings; the IDs here are text, not integers.
struct GaoShouInfo_client
{
    static constexpr const char *typeName = "GaoShouInfo_client";

    std::optional<QString> gaoshouloginname;
    std::optional<QString> gaoshoucountname;
    std::optional<QString> gaoshoucountID;
    std::optional<QString> gaoshouRecordID;
    std::optional<QString> status;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("gaoshouloginname", self.gaoshouloginname);
        v("gaoshoucountname", self.gaoshoucountname);
        v("gaoshoucountID", self.gaoshoucountID);
        v("gaoshouRecordID", self.gaoshouRecordID);
        v("status", self.status);
    }

    bool operator==(const GaoShouInfo_client &) const = default;
};

struct GaoShouViewInfo_20090502
{
    static constexpr const char *typeName = "GaoShouViewInfo_20090502";

    // An optional nested AccountInfo, so the view can be written without one.
    std::optional<AccountInfo> acountInfo;
    qint32 result = 0;
    // Two plain bools, each always written.
    bool DOGaoShou20090502_mfck = false;
    bool DOGaoShou20090502_Cksf = false;
    std::optional<QString> sm;
    qint32 souqangid = 0;
    qint32 gaoshoucountid = 0;
    std::optional<QString> gaoshoucountname;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("acountInfo", self.acountInfo);
        v("result", self.result);
        v("DOGaoShou20090502_mfck", self.DOGaoShou20090502_mfck);
        v("DOGaoShou20090502_Cksf", self.DOGaoShou20090502_Cksf);
        v("sm", self.sm);
        v("souqangid", self.souqangid);
        v("gaoshoucountid", self.gaoshoucountid);
        v("gaoshoucountname", self.gaoshoucountname);
    }

    bool operator==(const GaoShouViewInfo_20090502 &) const = default;
};

// Four qint32 elements and one optional string, youxiaoshijiandanwei, which sits between the
// integers on the wire.
struct JiaoYiShiJianInfo_GaoShou20090502
{
    static constexpr const char *typeName = "JiaoYiShiJianInfo_GaoShou20090502";

    qint32 shifouchakanshoufei = 0;
    qint32 shoufeijiage = 0;
    qint32 youxiaoshijian = 0;
    std::optional<QString> youxiaoshijiandanwei;
    qint32 mianfeichakanshu = 0;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v)
    {
        v("shifouchakanshoufei", self.shifouchakanshoufei);
        v("shoufeijiage", self.shoufeijiage);
        v("youxiaoshijian", self.youxiaoshijian);
        v("youxiaoshijiandanwei", self.youxiaoshijiandanwei);
        v("mianfeichakanshu", self.mianfeichakanshu);
    }

    bool operator==(const JiaoYiShiJianInfo_GaoShou20090502 &) const = default;
};

/// A data-set answer: the result element holds a schema followed by the data, kept verbatim.
template <const char *Name> struct DataSetResult
{
    // Name has to point to an array with static storage, because a string literal cannot be a
    // template argument; the detail arrays below supply it, and each distinct array gives a
    // distinct type.
    static constexpr const char *typeName = Name;
    // A compile-time marker that lets code tell data-set answers apart from ordinary records
    // without naming each alias.
    static constexpr bool isDataSet = true;

    // The whole result element is kept as one optional XmlFragment under the name schema; this
    // record does not split the schema from the data.
    std::optional<XmlFragment> schema;

    template <class Self, class Visitor> static void visit(Self &self, Visitor &&v) { v("schema", self.schema); }

    // Comparison looks only at schema, so two results of the same alias are equal exactly when
    // their fragments compare equal.
    bool operator==(const DataSetResult &) const = default;
};

namespace detail {
// Each array's text becomes the typeName of one alias below; being inline, each array has one
// address across all translation units, which keeps each alias a single type program-wide.
inline constexpr char JiaoYiLiuShui_query_DataSet_for_GroupResult_name[] =
    "JiaoYiLiuShui_query_DataSet_for_GroupResult";
inline constexpr char JiaoYiLiuShui_query_DataSetResult_name[] = "JiaoYiLiuShui_query_DataSetResult";
inline constexpr char JiaoYiLiuShui_query_DataSetWithDateResult_name[] = "JiaoYiLiuShui_query_DataSetWithDateResult";
inline constexpr char ChiGU_query_DataSetResult_name[] = "ChiGU_query_DataSetResult";
inline constexpr char Group_query_GroupData_AccountResult_name[] = "Group_query_GroupData_AccountResult";
inline constexpr char Group_query_GroupDataALLResult_name[] = "Group_query_GroupDataALLResult";
inline constexpr char Group_query_GroupDataResult_name[] = "Group_query_GroupDataResult";
inline constexpr char Group_query_DataSetAllResult_name[] = "Group_query_DataSetAllResult";
inline constexpr char Group_getShenQingListResult_name[] = "Group_getShenQingListResult";
inline constexpr char Group_getPiZhunListResult_name[] = "Group_getPiZhunListResult";
} // namespace detail

using JiaoYiLiuShui_query_DataSet_for_GroupResult =
    DataSetResult<detail::JiaoYiLiuShui_query_DataSet_for_GroupResult_name>;
using JiaoYiLiuShui_query_DataSetResult = DataSetResult<detail::JiaoYiLiuShui_query_DataSetResult_name>;
using JiaoYiLiuShui_query_DataSetWithDateResult = DataSetResult<detail::JiaoYiLiuShui_query_DataSetWithDateResult_name>;
using ChiGU_query_DataSetResult = DataSetResult<detail::ChiGU_query_DataSetResult_name>;
using Group_query_GroupData_AccountResult = DataSetResult<detail::Group_query_GroupData_AccountResult_name>;
using Group_query_GroupDataALLResult = DataSetResult<detail::Group_query_GroupDataALLResult_name>;
using Group_query_GroupDataResult = DataSetResult<detail::Group_query_GroupDataResult_name>;
using Group_query_DataSetAllResult = DataSetResult<detail::Group_query_DataSetAllResult_name>;
using Group_getShenQingListResult = DataSetResult<detail::Group_getShenQingListResult_name>;
using Group_getPiZhunListResult = DataSetResult<detail::Group_getPiZhunListResult_name>;

// Array types by their wire names.
using ArrayOfString = QStringList;
using ArrayOfInt = QList<qint32>;
using ArrayOfDecimal = QList<TXSDecimal>;
using ArrayOfAccountInfo = QList<AccountInfo>;
using ArrayOfServerInfo = QList<ServerInfo>;
using ArrayOfGroupInfo = QList<GroupInfo>;
using ArrayOfGroupListInfo4BCB = QList<GroupListInfo4BCB>;
using ArrayOfAccountInfoDetail = QList<AccountInfoDetail>;
using ArrayOfCheDanInfo = QList<CheDanInfo>;
using ArrayOfChiGu_forAcoutInformationInfo4BCB = QList<ChiGu_forAcoutInformationInfo4BCB>;
using ArrayOfChiGu_forSellInfo = QList<ChiGu_forSellInfo>;
using ArrayOfChiGu_forYingKuiInfo = QList<ChiGu_forYingKuiInfo>;
using ArrayOfJiaoYiLiuShuiInfo4BCB = QList<JiaoYiLiuShuiInfo4BCB>;
using ArrayOfJiaoYiLiuShuiInfo4BCB_forExportExcel = QList<JiaoYiLiuShuiInfo4BCB_forExportExcel>;
using ArrayOfJiaoYiLiuShuiInfo_pandian20090606 = QList<JiaoYiLiuShuiInfo_pandian20090606>;
using ArrayOfGaoShouInfo_client = QList<GaoShouInfo_client>;

} // namespace NS_service
