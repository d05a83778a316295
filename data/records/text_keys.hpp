/*
 * Gives a compile-time name to each text id that code asks for, so a misspelt name stops the build
 * where a misspelt literal would only fail at lookup. A constant holds the id and not the text:
 * MsgUid pairs dotted ids with uids, and MsgLocalizedString carries the text for a uid. kRequired
 * then gathers the constants into one array that a checker can walk. Its element type and length
 * are deduced from the list, so there is no count to keep up to date.
 */
#pragma once

#include <array>
#include <string_view>

// The string-table ids the game's code names. The code uses these constants; `pallamore-data
// check` requires every one of them in the content's string table (English). A new text the
// code needs gets its constant here and its entry in kRequired.

namespace pallamore::text_keys {

// A name is made from its id by dropping the dots and capitalising each part after a leading k:
// str.all gives kStrAll, and str.btn.buy.quick gives kStrBtnBuyQuick. The views point at string
// literals, which live as long as the program, so they can be stored or passed on without copying
// the characters. Because the variables are inline, many source files can include them and still
// share one object for each id.
inline constexpr std::string_view kStrAll = "str.all";
inline constexpr std::string_view kStrBtnBuild = "str.btn.build";
inline constexpr std::string_view kStrBtnBuyQuick = "str.btn.buy.quick";
inline constexpr std::string_view kStrBtnBuyRegion = "str.btn.buy.region";
inline constexpr std::string_view kStrBtnCollect = "str.btn.collect";
inline constexpr std::string_view kStrBtnConfirmResearch = "str.btn.confirm.research";
inline constexpr std::string_view kStrBtnDestroy = "str.btn.destroy";
// Here levelup is one part of the id, while kStrBtnLevelUp has level and up as two. Only the
// capital U in the name shows the difference, so the id cannot be guessed from the wording.
inline constexpr std::string_view kStrBtnFoodLevelup = "str.btn.food.levelup";
// This id, kStrBtnSkillMax and kStrLevelMax are three separate entries. Changing the wording of
// one in the table does not change the others.
inline constexpr std::string_view kStrBtnFoodMax = "str.btn.food.max";
inline constexpr std::string_view kStrBtnLevelUp = "str.btn.level.up";
inline constexpr std::string_view kStrBtnNicknameUse = "str.btn.nickname.use";
// Use and Using are two ids for two labels. Like the rest they are both string_view, so the
// compiler does not notice when one is passed in place of the other.
inline constexpr std::string_view kStrBtnNicknameUsing = "str.btn.nickname.using";
inline constexpr std::string_view kStrBtnQuestComplete = "str.btn.quest.complete";
inline constexpr std::string_view kStrBtnQuestNotComplete = "str.btn.quest.not.complete";
inline constexpr std::string_view kStrBtnResearch = "str.btn.research";
inline constexpr std::string_view kStrBtnReset = "str.btn.reset";
inline constexpr std::string_view kStrBtnRetry = "str.btn.retry";
inline constexpr std::string_view kStrBtnSkillLearn = "str.btn.skill.learn";
inline constexpr std::string_view kStrBtnSkillMax = "str.btn.skill.max";
inline constexpr std::string_view kStrBtnSkillQuick = "str.btn.skill.quick";
// From here to kStrButtonUseDeviceData the ids spell the prefix as button, where those before have
// btn. The prefix is part of the key: str.btn.go.review would be a different id, and it has no
// constant here.
inline constexpr std::string_view kStrButtonGoReview = "str.button.go.review";
// Cloud and device form three pairs of ids: these two buttons, kStrCloud with kStrDevice, and
// kStrMsgOverwriteCloudData with kStrMsgOverwriteDeviceData. A screen that uses several of them
// must keep to the same side in each, or its texts would name the wrong copy of the data.
inline constexpr std::string_view kStrButtonUseCloudData = "str.button.use.cloud.data";
inline constexpr std::string_view kStrButtonUseDeviceData = "str.button.use.device.data";
inline constexpr std::string_view kStrBuySlot = "str.buy.slot";
inline constexpr std::string_view kStrCancel = "str.cancel";
inline constexpr std::string_view kStrCharSend = "str.char.send";
inline constexpr std::string_view kStrChatButtonChangeChannel = "str.chat.button.change.channel";
inline constexpr std::string_view kStrChatMsgChannelConnect = "str.chat.msg.channel.connect";
// The main and the sub case have separate ids, so the caller has to know which of the two failed
// before it picks a text.
inline constexpr std::string_view kStrChatMsgChannelFailedBoundMain =
    "str.chat.msg.channel.failed.bound.main";
inline constexpr std::string_view kStrChatMsgChannelFailedBoundSub =
    "str.chat.msg.channel.failed.bound.sub";
inline constexpr std::string_view kStrChatMsgChannelInfo = "str.chat.msg.channel.info";
// noconnection is a single part, hence the small c in the name. kStrChatNoconnection is a shorter
// id without msg.channel and needs its own entry in the table, so one cannot stand in for the
// other.
inline constexpr std::string_view kStrChatMsgChannelNoconnection =
    "str.chat.msg.channel.noconnection";
inline constexpr std::string_view kStrChatMsgChannelSelect = "str.chat.msg.channel.select";
// The 2 is the last part of the id. There is no constant for welcome or welcome.1, so this is a
// single text and not a member of a series to loop over.
inline constexpr std::string_view kStrChatMsgChannelWelcome2 = "str.chat.msg.channel.welcome.2";
inline constexpr std::string_view kStrChatMsgUserNameErrorSlang =
    "str.chat.msg.user.name.error.slang";
inline constexpr std::string_view kStrChatMsgUserNameErrorTooshort =
    "str.chat.msg.user.name.error.tooshort";
inline constexpr std::string_view kStrChatNoconnection = "str.chat.noconnection";
inline constexpr std::string_view kStrChatNotEligible = "str.chat.not.eligible";
inline constexpr std::string_view kStrChatTouchToChat = "str.chat.touch.to.chat";
inline constexpr std::string_view kStrChefEmpty = "str.chef.empty";
inline constexpr std::string_view kStrClose = "str.close";
inline constexpr std::string_view kStrCloud = "str.cloud";
// The two commands have counterparts in kStrMsgIgnored and kStrMsgUnignored. A change to how
// ignoring is worded touches all four entries if the texts are to stay consistent.
inline constexpr std::string_view kStrCommandIgnore = "str.command.ignore";
inline constexpr std::string_view kStrCommandUnignore = "str.command.unignore";
// The id has vide where the next one has video. The constant and the table must agree character
// for character, so the spelling belongs to the key, and changing it on one side alone would make
// the lookup miss. The same holds for faceebook, gameceter and rewad further down.
inline constexpr std::string_view kStrDescVideNoMore = "str.desc.vide.no.more";
inline constexpr std::string_view kStrDescVideoCooltime = "str.desc.video.cooltime";
inline constexpr std::string_view kStrDevice = "str.device";
// This is the id of a table entry and not an empty view: kStrEmpty.empty() is false. It therefore
// cannot be used to signal that no text is wanted.
inline constexpr std::string_view kStrEmpty = "str.empty";
inline constexpr std::string_view kStrFacebookAuth = "str.facebook.auth";
inline constexpr std::string_view kStrFacebookLoadingPhoto = "str.facebook.loading.photo";
inline constexpr std::string_view kStrFacebookLoadingPhotoPercent =
    "str.facebook.loading.photo.percent";
// The captions cover six occasions: build, chef, quest, region, research and skill. The ids from
// kStrMsgFbShareBuild to kStrMsgFbShareSkill repeat the same six, so a new occasion needs both a
// caption and a message. kStrFbTitle has no such variants.
inline constexpr std::string_view kStrFbCaptionBuild = "str.fb.caption.build";
inline constexpr std::string_view kStrFbCaptionChef = "str.fb.caption.chef";
inline constexpr std::string_view kStrFbCaptionQuest = "str.fb.caption.quest";
inline constexpr std::string_view kStrFbCaptionRegion = "str.fb.caption.region";
inline constexpr std::string_view kStrFbCaptionResearch = "str.fb.caption.research";
inline constexpr std::string_view kStrFbCaptionSkill = "str.fb.caption.skill";
inline constexpr std::string_view kStrFbTitle = "str.fb.title";
inline constexpr std::string_view kStrFire = "str.fire";
// The id speaks of minutes, the unit in which MsgStoreUpgrade::guest_visit counts, while
// kStrRevenuePerSec speaks of seconds. A rate has to be converted before it moves from one to the
// other: 120 per minute is 2 per second.
inline constexpr std::string_view kStrFormatGuestPerMin = "str.format.guest.per.min";
inline constexpr std::string_view kStrFormatHireProb = "str.format.hire.prob";
inline constexpr std::string_view kStrGoldOwn = "str.gold.own";
inline constexpr std::string_view kStrGuestRate = "str.guest.rate";
inline constexpr std::string_view kStrHireNow = "str.hire.now";
inline constexpr std::string_view kStrLevelMax = "str.level.max";
inline constexpr std::string_view kStrLevelUpSucc = "str.level.up.succ";
inline constexpr std::string_view kStrLocalpushGoldFull = "str.localpush.gold.full";
inline constexpr std::string_view kStrLocalpushSearchFinished = "str.localpush.search.finished";
inline constexpr std::string_view kStrLocalpushWeekday = "str.localpush.weekday";
inline constexpr std::string_view kStrLocalpushWeekend = "str.localpush.weekend";
inline constexpr std::string_view kStrLocate = "str.locate";
inline constexpr std::string_view kStrLocateDialog = "str.locate.dialog";
// This id has no msg part, but the one for a minimum is kStrMsgMinFloor. The two are not spelt as
// a pair, so neither id can be formed by swapping max and min in the other.
inline constexpr std::string_view kStrMaxFloor = "str.max.floor";
inline constexpr std::string_view kStrMsgBlockUser = "str.msg.block.user";
// The ids stand in byte order, where a dot comes before any letter, so str.msg.block.user precedes
// str.msg.blocked. kRequired follows the same order, which lets the two lists be compared side by
// side and gives a new id one obvious place in each.
inline constexpr std::string_view kStrMsgBlocked = "str.msg.blocked";
// The gem purchase has a message and a title for each outcome: this one goes with
// kStrTitleBuyGemFail, and kStrMsgBuyGemSucc goes with kStrTitleBuyGemSucc. Choose both from the
// same result.
inline constexpr std::string_view kStrMsgBuyGemFail = "str.msg.buy.gem.fail";
inline constexpr std::string_view kStrMsgBuyGemSucc = "str.msg.buy.gem.succ";
inline constexpr std::string_view kStrMsgBuySlot = "str.msg.buy.slot";
inline constexpr std::string_view kStrMsgChatBlock1 = "str.msg.chat.block.1";
inline constexpr std::string_view kStrMsgChatBlock2 = "str.msg.chat.block.2";
inline constexpr std::string_view kStrMsgChefGradeUp = "str.msg.chef.grade.up";
// The id names one platform, but kRequired lists it without any condition, so the table needs the
// entry whichever platform is being built.
inline constexpr std::string_view kStrMsgCloudNotConnectedAndroid =
    "str.msg.cloud.not.connected.android";
inline constexpr std::string_view kStrMsgConfirmBuildRegion = "str.msg.confirm.build.region";
inline constexpr std::string_view kStrMsgConfirmBuyRegion = "str.msg.confirm.buy.region";
inline constexpr std::string_view kStrMsgConfirmResearch = "str.msg.confirm.research";
inline constexpr std::string_view kStrMsgDestroyStoreRegion = "str.msg.destroy.store.region";
inline constexpr std::string_view kStrMsgFaceebookConnectFail = "str.msg.faceebook.connect.fail";
inline constexpr std::string_view kStrMsgFbRetry = "str.msg.fb.retry";
inline constexpr std::string_view kStrMsgFbShareBuild = "str.msg.fb.share.build";
inline constexpr std::string_view kStrMsgFbShareChef = "str.msg.fb.share.chef";
inline constexpr std::string_view kStrMsgFbShareQuest = "str.msg.fb.share.quest";
inline constexpr std::string_view kStrMsgFbShareRegion = "str.msg.fb.share.region";
inline constexpr std::string_view kStrMsgFbShareResearch = "str.msg.fb.share.research";
inline constexpr std::string_view kStrMsgFbShareSkill = "str.msg.fb.share.skill";
inline constexpr std::string_view kStrMsgFbSucc = "str.msg.fb.succ";
inline constexpr std::string_view kStrMsgFire = "str.msg.fire";
inline constexpr std::string_view kStrMsgGameceterNotConnected = "str.msg.gameceter.not.connected";
inline constexpr std::string_view kStrMsgGoReviewFloor3 = "str.msg.go.review.floor3";
inline constexpr std::string_view kStrMsgIgnored = "str.msg.ignored";
inline constexpr std::string_view kStrMsgMinFloor = "str.msg.min.floor";
// Nine ids follow, one for each kind of food from american to thai, and the kStrType ids name the
// same nine. A further kind needs an entry in both groups. The kind is part of the id, so code
// must map a food type to its constant rather than fill a kind into one shared text.
inline constexpr std::string_view kStrMsgNotEnoughLevelAmerican =
    "str.msg.not.enough.level.american";
inline constexpr std::string_view kStrMsgNotEnoughLevelCafe = "str.msg.not.enough.level.cafe";
inline constexpr std::string_view kStrMsgNotEnoughLevelChinese = "str.msg.not.enough.level.chinese";
inline constexpr std::string_view kStrMsgNotEnoughLevelFrench = "str.msg.not.enough.level.french";
inline constexpr std::string_view kStrMsgNotEnoughLevelItalian = "str.msg.not.enough.level.italian";
inline constexpr std::string_view kStrMsgNotEnoughLevelJapanese =
    "str.msg.not.enough.level.japanese";
inline constexpr std::string_view kStrMsgNotEnoughLevelKorean = "str.msg.not.enough.level.korean";
inline constexpr std::string_view kStrMsgNotEnoughLevelMexican = "str.msg.not.enough.level.mexican";
inline constexpr std::string_view kStrMsgNotEnoughLevelThai = "str.msg.not.enough.level.thai";
inline constexpr std::string_view kStrMsgOverwriteCloudData = "str.msg.overwrite.cloud.data";
inline constexpr std::string_view kStrMsgOverwriteDeviceData = "str.msg.overwrite.device.data";
inline constexpr std::string_view kStrMsgQuestComplete = "str.msg.quest.complete";
inline constexpr std::string_view kStrMsgQuitApp = "str.msg.quit.app";
// The digit is joined to the last part, as it is in floor3, whereas kStrMsgChatBlock1 has a dot
// before its digit. The names look alike in both cases, so an id built at run time by adding a dot
// and a number would miss this one.
inline constexpr std::string_view kStrMsgRegionCondition1 = "str.msg.region.condition1";
inline constexpr std::string_view kStrMsgRegionCondition2 = "str.msg.region.condition2";
inline constexpr std::string_view kStrMsgResearchFail = "str.msg.research.fail";
inline constexpr std::string_view kStrMsgResearchNotEnoughGem = "str.msg.research.not.enough.gem";
inline constexpr std::string_view kStrMsgResearching = "str.msg.researching";
// Three ids tell apart a save that failed, one that was kept aside and one without access. The
// caller must carry the cause as far as the message, since a bare success flag would not be enough
// to choose.
inline constexpr std::string_view kStrMsgSaveFailed = "str.msg.save.failed";
inline constexpr std::string_view kStrMsgSaveKeptAside = "str.msg.save.kept.aside";
inline constexpr std::string_view kStrMsgSaveNoAccess = "str.msg.save.no.access";
inline constexpr std::string_view kStrMsgSelectData = "str.msg.select.data";
inline constexpr std::string_view kStrMsgSetNickname = "str.msg.set.nickname";
// This id sits under str.msg and not among the numbered str.tutorial ids, so a search by that
// prefix does not find it.
inline constexpr std::string_view kStrMsgTutorialScroll = "str.msg.tutorial.scroll";
inline constexpr std::string_view kStrMsgUnignored = "str.msg.unignored";
inline constexpr std::string_view kStrMsgVideoRewadComplete = "str.msg.video.rewad.complete";
inline constexpr std::string_view kStrMsgVideoSkipped = "str.msg.video.skipped";
inline constexpr std::string_view kStrNego = "str.nego";
// One id can be the beginning of another: str.nego, str.nego.fail and str.nego.fail.next are three
// entries. Compare ids as a whole, because a prefix match on str.nego would also catch
// str.negotiating.
inline constexpr std::string_view kStrNegoFail = "str.nego.fail";
inline constexpr std::string_view kStrNegoFailNext = "str.nego.fail.next";
inline constexpr std::string_view kStrNegoSucc = "str.nego.succ";
inline constexpr std::string_view kStrNegotiating = "str.negotiating";
inline constexpr std::string_view kStrNotEnoughGold = "str.not.enough.gold";
inline constexpr std::string_view kStrNotice = "str.notice";
inline constexpr std::string_view kStrOk = "str.ok";
inline constexpr std::string_view kStrPlaceholderTypeNickname = "str.placeholder.type.nickname";
inline constexpr std::string_view kStrPriceGem = "str.price.gem";
// When the amount shown with this text comes from a P_Gold MsgPrice, both of its words count:
// price_upper 3 and price 25 make 30000000000000025. Using price alone would show 25.
inline constexpr std::string_view kStrPriceGold = "str.price.gold";
inline constexpr std::string_view kStrQuickSearch = "str.quick.search";
inline constexpr std::string_view kStrRequireCondition = "str.require.condition";
// Four kinds of research reward have an id: build, critical, exp and price. A further kind needs
// its own constant, since there is no general text here to fall back on.
inline constexpr std::string_view kStrResearchRewardBuild = "str.research.reward.build";
inline constexpr std::string_view kStrResearchRewardCritical = "str.research.reward.critical";
inline constexpr std::string_view kStrResearchRewardExp = "str.research.reward.exp";
inline constexpr std::string_view kStrResearchRewardPrice = "str.research.reward.price";
inline constexpr std::string_view kStrRevenuePerSec = "str.revenue.per.sec";
inline constexpr std::string_view kStrSalaryOffer = "str.salary.offer";
inline constexpr std::string_view kStrSalaryWant = "str.salary.want";
inline constexpr std::string_view kStrSearchingForHire = "str.searching.for.hire";
// Active and passive skills have separate texts, matching the split that MsgSkill::isActive makes.
// Only an active skill has a running time, so a value such as duration belongs with this text and
// not with the passive one.
inline constexpr std::string_view kStrSkillNextLevelActive = "str.skill.next.level.active";
inline constexpr std::string_view kStrSkillNextLevelPassive = "str.skill.next.level.passive";
inline constexpr std::string_view kStrSkipHire = "str.skip.hire";
inline constexpr std::string_view kStrSlotFull = "str.slot.full";
inline constexpr std::string_view kStrSocialWarningChecked = "str.social.warning.checked";
inline constexpr std::string_view kStrSocialWarningMessage = "str.social.warning.message";
inline constexpr std::string_view kStrStatGuest = "str.stat.guest";
inline constexpr std::string_view kStrStatPrice = "str.stat.price";
inline constexpr std::string_view kStrStoreSales = "str.store.sales";
// This begins with stored, while the id before it has store as a complete part. A search for
// str.store without the closing dot finds both.
inline constexpr std::string_view kStrStoredGold = "str.stored.gold";
inline constexpr std::string_view kStrSystemMsgBuildRegion = "str.system.msg.build.region";
inline constexpr std::string_view kStrSystemMsgBuyRegion = "str.system.msg.buy.region";
inline constexpr std::string_view kStrSystemMsgHiddenResearch = "str.system.msg.hidden.research";
inline constexpr std::string_view kStrTitleBuyGemFail = "str.title.buy.gem.fail";
inline constexpr std::string_view kStrTitleBuyGemSucc = "str.title.buy.gem.succ";
inline constexpr std::string_view kStrTitleChef = "str.title.chef";
inline constexpr std::string_view kStrTitleFood = "str.title.food";
inline constexpr std::string_view kStrTitleManage = "str.title.manage";
inline constexpr std::string_view kStrTitleQuest = "str.title.quest";
// A completed quest has three ids: this title, the button kStrBtnQuestComplete and the message
// kStrMsgQuestComplete. They are looked up separately, so each can be worded for its place.
inline constexpr std::string_view kStrTitleQuestComplete = "str.title.quest.complete";
inline constexpr std::string_view kStrTitleResearch = "str.title.research";
inline constexpr std::string_view kStrTitleResearchComplete = "str.title.research.complete";
// Failed research has both this title and the message kStrMsgResearchFail. Completed research has
// a title but no matching message constant, so code that handles both outcomes cannot treat them
// alike.
inline constexpr std::string_view kStrTitleResearchFail = "str.title.research.fail";
inline constexpr std::string_view kStrTitleResourceList = "str.title.resource.list";
inline constexpr std::string_view kStrTitleSetNickname = "str.title.set.nickname";
inline constexpr std::string_view kStrTitleShop = "str.title.shop";
inline constexpr std::string_view kStrTitleSkill = "str.title.skill";
// The numbers are sorted as text, so 1 is followed by 10 to 19 and only then by 2. Neither the
// position here nor the one in kRequired gives the step: the second tutorial entry is step 10.
// Select a step by its constant and not by an offset from this one.
inline constexpr std::string_view kStrTutorial1 = "str.tutorial.1";
inline constexpr std::string_view kStrTutorial10 = "str.tutorial.10";
inline constexpr std::string_view kStrTutorial11 = "str.tutorial.11";
inline constexpr std::string_view kStrTutorial12 = "str.tutorial.12";
inline constexpr std::string_view kStrTutorial13 = "str.tutorial.13";
inline constexpr std::string_view kStrTutorial14 = "str.tutorial.14";
// There is no constant for 15, so the numbers from 1 to 30 have a gap. Code that counts through
// the steps must go from 14 to 16, or it would ask for an id that is not required of the table.
inline constexpr std::string_view kStrTutorial16 = "str.tutorial.16";
inline constexpr std::string_view kStrTutorial17 = "str.tutorial.17";
inline constexpr std::string_view kStrTutorial18 = "str.tutorial.18";
inline constexpr std::string_view kStrTutorial19 = "str.tutorial.19";
inline constexpr std::string_view kStrTutorial2 = "str.tutorial.2";
inline constexpr std::string_view kStrTutorial20 = "str.tutorial.20";
inline constexpr std::string_view kStrTutorial21 = "str.tutorial.21";
inline constexpr std::string_view kStrTutorial22 = "str.tutorial.22";
inline constexpr std::string_view kStrTutorial23 = "str.tutorial.23";
inline constexpr std::string_view kStrTutorial24 = "str.tutorial.24";
inline constexpr std::string_view kStrTutorial25 = "str.tutorial.25";
inline constexpr std::string_view kStrTutorial26 = "str.tutorial.26";
inline constexpr std::string_view kStrTutorial27 = "str.tutorial.27";
inline constexpr std::string_view kStrTutorial28 = "str.tutorial.28";
inline constexpr std::string_view kStrTutorial29 = "str.tutorial.29";
inline constexpr std::string_view kStrTutorial3 = "str.tutorial.3";
inline constexpr std::string_view kStrTutorial30 = "str.tutorial.30";
inline constexpr std::string_view kStrTutorial4 = "str.tutorial.4";
inline constexpr std::string_view kStrTutorial5 = "str.tutorial.5";
inline constexpr std::string_view kStrTutorial6 = "str.tutorial.6";
inline constexpr std::string_view kStrTutorial7 = "str.tutorial.7";
inline constexpr std::string_view kStrTutorial8 = "str.tutorial.8";
inline constexpr std::string_view kStrTutorial9 = "str.tutorial.9";
inline constexpr std::string_view kStrTypeAmerican = "str.type.american";
// Sorting puts this id among the kinds of food, although it does not name one. Code that treats
// the str.type ids as a list of kinds has to leave it out.
inline constexpr std::string_view kStrTypeBonusInc = "str.type.bonus.inc";
inline constexpr std::string_view kStrTypeCafe = "str.type.cafe";
inline constexpr std::string_view kStrTypeChinese = "str.type.chinese";
inline constexpr std::string_view kStrTypeFrench = "str.type.french";
inline constexpr std::string_view kStrTypeItalian = "str.type.italian";
inline constexpr std::string_view kStrTypeJapanese = "str.type.japanese";
inline constexpr std::string_view kStrTypeKorean = "str.type.korean";
inline constexpr std::string_view kStrTypeMexican = "str.type.mexican";
inline constexpr std::string_view kStrTypeThai = "str.type.thai";
// The units are numbered from 1 to 4, so a counter that starts at 0 needs one added: counter 3
// belongs to str.unit.4. Stop there, because no fifth unit is declared.
inline constexpr std::string_view kStrUnit1 = "str.unit.1";
inline constexpr std::string_view kStrUnit2 = "str.unit.2";
inline constexpr std::string_view kStrUnit3 = "str.unit.3";
inline constexpr std::string_view kStrUnit4 = "str.unit.4";
// These constants hold ids and not addresses; the address is whatever text the table has for the
// id, so it can change without a new build. Images and links are both numbered from 1 to 3, and
// the number pairs them: kStrUrlImg2 goes with kStrUrlLink2.
inline constexpr std::string_view kStrUrlImg1 = "str.url.img.1";
inline constexpr std::string_view kStrUrlImg2 = "str.url.img.2";
inline constexpr std::string_view kStrUrlImg3 = "str.url.img.3";
inline constexpr std::string_view kStrUrlLink1 = "str.url.link.1";
inline constexpr std::string_view kStrUrlLink2 = "str.url.link.2";
// The constants must stay above kRequired, whose initialiser reads them. Removing one without
// removing its entry there stops the build, but adding one without an entry compiles silently and
// leaves the new id out of the check.
inline constexpr std::string_view kStrUrlLink3 = "str.url.link.3";

// Every id above, for the content check.
inline constexpr std::array kRequired = {
    kStrAll,
    kStrBtnBuild,
    kStrBtnBuyQuick,
    kStrBtnBuyRegion,
    kStrBtnCollect,
    kStrBtnConfirmResearch,
    kStrBtnDestroy,
    kStrBtnFoodLevelup,
    kStrBtnFoodMax,
    kStrBtnLevelUp,
    kStrBtnNicknameUse,
    kStrBtnNicknameUsing,
    kStrBtnQuestComplete,
    kStrBtnQuestNotComplete,
    kStrBtnResearch,
    kStrBtnReset,
    kStrBtnRetry,
    kStrBtnSkillLearn,
    kStrBtnSkillMax,
    kStrBtnSkillQuick,
    kStrButtonGoReview,
    kStrButtonUseCloudData,
    kStrButtonUseDeviceData,
    kStrBuySlot,
    kStrCancel,
    kStrCharSend,
    kStrChatButtonChangeChannel,
    kStrChatMsgChannelConnect,
    kStrChatMsgChannelFailedBoundMain,
    kStrChatMsgChannelFailedBoundSub,
    kStrChatMsgChannelInfo,
    kStrChatMsgChannelNoconnection,
    kStrChatMsgChannelSelect,
    kStrChatMsgChannelWelcome2,
    kStrChatMsgUserNameErrorSlang,
    kStrChatMsgUserNameErrorTooshort,
    kStrChatNoconnection,
    kStrChatNotEligible,
    kStrChatTouchToChat,
    kStrChefEmpty,
    kStrClose,
    kStrCloud,
    kStrCommandIgnore,
    kStrCommandUnignore,
    kStrDescVideNoMore,
    kStrDescVideoCooltime,
    kStrDevice,
    kStrEmpty,
    kStrFacebookAuth,
    kStrFacebookLoadingPhoto,
    kStrFacebookLoadingPhotoPercent,
    kStrFbCaptionBuild,
    kStrFbCaptionChef,
    kStrFbCaptionQuest,
    kStrFbCaptionRegion,
    kStrFbCaptionResearch,
    kStrFbCaptionSkill,
    kStrFbTitle,
    kStrFire,
    kStrFormatGuestPerMin,
    kStrFormatHireProb,
    kStrGoldOwn,
    kStrGuestRate,
    kStrHireNow,
    kStrLevelMax,
    kStrLevelUpSucc,
    kStrLocalpushGoldFull,
    kStrLocalpushSearchFinished,
    kStrLocalpushWeekday,
    kStrLocalpushWeekend,
    kStrLocate,
    kStrLocateDialog,
    kStrMaxFloor,
    kStrMsgBlockUser,
    kStrMsgBlocked,
    kStrMsgBuyGemFail,
    kStrMsgBuyGemSucc,
    kStrMsgBuySlot,
    kStrMsgChatBlock1,
    kStrMsgChatBlock2,
    kStrMsgChefGradeUp,
    kStrMsgCloudNotConnectedAndroid,
    kStrMsgConfirmBuildRegion,
    kStrMsgConfirmBuyRegion,
    kStrMsgConfirmResearch,
    kStrMsgDestroyStoreRegion,
    kStrMsgFaceebookConnectFail,
    kStrMsgFbRetry,
    kStrMsgFbShareBuild,
    kStrMsgFbShareChef,
    kStrMsgFbShareQuest,
    kStrMsgFbShareRegion,
    kStrMsgFbShareResearch,
    kStrMsgFbShareSkill,
    kStrMsgFbSucc,
    kStrMsgFire,
    kStrMsgGameceterNotConnected,
    kStrMsgGoReviewFloor3,
    kStrMsgIgnored,
    kStrMsgMinFloor,
    kStrMsgNotEnoughLevelAmerican,
    kStrMsgNotEnoughLevelCafe,
    kStrMsgNotEnoughLevelChinese,
    kStrMsgNotEnoughLevelFrench,
    kStrMsgNotEnoughLevelItalian,
    kStrMsgNotEnoughLevelJapanese,
    kStrMsgNotEnoughLevelKorean,
    kStrMsgNotEnoughLevelMexican,
    kStrMsgNotEnoughLevelThai,
    kStrMsgOverwriteCloudData,
    kStrMsgOverwriteDeviceData,
    kStrMsgQuestComplete,
    kStrMsgQuitApp,
    kStrMsgRegionCondition1,
    kStrMsgRegionCondition2,
    kStrMsgResearchFail,
    kStrMsgResearchNotEnoughGem,
    kStrMsgResearching,
    kStrMsgSaveFailed,
    kStrMsgSaveKeptAside,
    kStrMsgSaveNoAccess,
    kStrMsgSelectData,
    kStrMsgSetNickname,
    kStrMsgTutorialScroll,
    kStrMsgUnignored,
    kStrMsgVideoRewadComplete,
    kStrMsgVideoSkipped,
    kStrNego,
    kStrNegoFail,
    kStrNegoFailNext,
    kStrNegoSucc,
    kStrNegotiating,
    kStrNotEnoughGold,
    kStrNotice,
    kStrOk,
    kStrPlaceholderTypeNickname,
    kStrPriceGem,
    kStrPriceGold,
    kStrQuickSearch,
    kStrRequireCondition,
    kStrResearchRewardBuild,
    kStrResearchRewardCritical,
    kStrResearchRewardExp,
    kStrResearchRewardPrice,
    kStrRevenuePerSec,
    kStrSalaryOffer,
    kStrSalaryWant,
    kStrSearchingForHire,
    kStrSkillNextLevelActive,
    kStrSkillNextLevelPassive,
    kStrSkipHire,
    kStrSlotFull,
    kStrSocialWarningChecked,
    kStrSocialWarningMessage,
    kStrStatGuest,
    kStrStatPrice,
    kStrStoreSales,
    kStrStoredGold,
    kStrSystemMsgBuildRegion,
    kStrSystemMsgBuyRegion,
    kStrSystemMsgHiddenResearch,
    kStrTitleBuyGemFail,
    kStrTitleBuyGemSucc,
    kStrTitleChef,
    kStrTitleFood,
    kStrTitleManage,
    kStrTitleQuest,
    kStrTitleQuestComplete,
    kStrTitleResearch,
    kStrTitleResearchComplete,
    kStrTitleResearchFail,
    kStrTitleResourceList,
    kStrTitleSetNickname,
    kStrTitleShop,
    kStrTitleSkill,
    kStrTutorial1,
    kStrTutorial10,
    kStrTutorial11,
    kStrTutorial12,
    kStrTutorial13,
    kStrTutorial14,
    kStrTutorial16,
    kStrTutorial17,
    kStrTutorial18,
    kStrTutorial19,
    kStrTutorial2,
    kStrTutorial20,
    kStrTutorial21,
    kStrTutorial22,
    kStrTutorial23,
    kStrTutorial24,
    kStrTutorial25,
    kStrTutorial26,
    kStrTutorial27,
    kStrTutorial28,
    kStrTutorial29,
    kStrTutorial3,
    kStrTutorial30,
    kStrTutorial4,
    kStrTutorial5,
    kStrTutorial6,
    kStrTutorial7,
    kStrTutorial8,
    kStrTutorial9,
    kStrTypeAmerican,
    kStrTypeBonusInc,
    kStrTypeCafe,
    kStrTypeChinese,
    kStrTypeFrench,
    kStrTypeItalian,
    kStrTypeJapanese,
    kStrTypeKorean,
    kStrTypeMexican,
    kStrTypeThai,
    kStrUnit1,
    kStrUnit2,
    kStrUnit3,
    kStrUnit4,
    kStrUrlImg1,
    kStrUrlImg2,
    kStrUrlImg3,
    kStrUrlLink1,
    kStrUrlLink2,
    kStrUrlLink3,
};

}  // namespace pallamore::text_keys
