/*
 * Wires the program's layers together by storing functions in the tables through which other
 * modules call them. InstallEditorHooks does the main wiring and calls InstallPlotSinks for the
 * plotter and InstallDrawSinks for the export formats and library part services. Some tables are
 * built from scratch, some are fetched, changed in a few slots and set again so that the remaining
 * slots survive, and some are written in place through a reference. A table held in a local
 * variable reaches its users only through its Set call, so its slots must be filled before that.
 * Lambdas stand where a slot's arguments or result differ from those of the function behind it.
 */
#include "shell/app/editor_installs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "addons/addon_manager.h"
#include "addons/movie_addons.h"
#include "addons/dxf_collector.h"
#include "addons/exchange_sinks.h"
#include "addons/linked_views.h"
#include "addons/pq_capture.h"
#include "addons/exchange_text_sinks.h"
#include "attributes/dialogs/layers_dlg.h"
#include "attributes/dialogs/line_types_dlg.h"
#include "attributes/dialogs/pens_dlg.h"
#include "dimensions/assoc_dims.h"
#include "dimensions/dim_chain.h"
#include "dimensions/dim_layout.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_point_cmds.h"
#include "dimensions/labels.h"
#include "dimensions/level_dims.h"
#include "dimensions/dim_refs.h"
#include "dimensions/poly_area.h"
#include "dimensions/room_quant.h"
#include "dimensions/win_dims.h"
#include "database/window_services.h"
#include "dialogs/files/folder_dialogs.h"
#include "dialogs/transform_dialogs.h"
#include "attributes/dialogs/settings_callbacks.h"
#include "database/groups.h"
#include "edit/3d/hotspots_3d.h"
#include "edit/command_click.h"
#include "edit/edit_dim_procs.h"
#include "edit/line_join.h"
#include "edit/resize_command.h"
#include "edit/xform_commands.h"
#include "edit/xform_selection.h"
#include "addons/editor_import.h"
#include "addons/elem_change_log.h"
#include "dialogs/files/file_dlg_services.h"
#include "dialogs/settings/preferences_dlg.h"
#include "dialogs/settings/value_dialogs.h"
#include "database/elem_links.h"
#include "library/eval_cache.h"
#include "planfile/view_keyframes.h"
#include "library/lib_copy.h"
#include "library/lib_load.h"
#include "planfile/line_plan_file.h"
#include "library/lib_part_names.h"
#include "library/lib_reload.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/ed_debug.h"
#include "library/editor/ed_save.h"
#include "library/editor/ed_texts.h"
#include "library/editor/lib_part_open.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_lookup.h"
#include "library/lib_symbols.h"
#include "addons/pq_view_fills.h"
#include "views3d/output/view_fills.h"
#include "library/out2d_collector.h"
#include "library/library_services.h"
#include "library/lib_part_data.h"
#include "library/zone_relations.h"
#include "library/loaded_lib.h"
#include "platform/win32/file_find.h"
#include "library/room_stamp_part.h"
#include "library/room_sym2d.h"
#include "library/zone_relations.h"
#include "listing/element_listing.h"
#include "listing/list_state.h"
#include "listing/room_listing.h"
#include "M/model_facades.h"
#include "base/draw_modes.h"
#include "output/digitizer.h"
#include "output/plot_models.h"
#include "output/plot_output.h"
#include "output/plot_pens.h"
#include "output/plot_run.h"
#include "output/plot_text.h"
#include "output/print_jobs.h"
#include "plandraw/draw_procs.h"
#include "plandraw/export_sinks.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/lt_popup.h"
#include "settings/dialogs/apply/camera_apply.h"
#include "settings/dialogs/apply/info_box_apply.h"
#include "plandraw/plot_sinks.h"
#include "planfile/clip_commands.h"
#include "planfile/clip_files.h"
#include "planfile/line_type_scrap.h"
#include "edit/crit_palette.h"
#include "planfile/linked_view_sects.h"
#include "planfile/plan_edit_seams.h"
#include "planfile/plan_header.h"
#include "planfile/plan_scrap.h"
#include "planfile/plan_new.h"
#include "planfile/plan_save.h"
#include "shell/app/periodic_save.h"
#include "windows/activate_seams.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/open_windows.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "windows/palette_dispatch.h"
#include "views3d/city_dlg.h"
#include "views3d/sun_position_dlg.h"
#include "plandraw/reservation_draw.h"
#include "windows/window_seams.h"
#include "windows/watch_palette.h"
#include "planfile/plan_services.h"
#include "planfile/settings_sects.h"
#include "primitives/plan_dump_blocks.h"
#include "primitives/qzl2d_writer.h"
#include "render/engine/render_scene.h"
#include "render/engine/shadows.h"
#include "render/engine/render_textures.h"
#include "M/sun_shadows.h"
#include "M/store/model_store.h"
#include "M/model_lib_part.h"
#include "scripthost/exchange.h"
#include "render/picture_files.h"
#include "render/jpeg_files.h"
#include "shared/cohortix_info.h"
#include "shared/member_names.h"
#include "shared/project_log.h"
#include "shared/cohortix_palette.h"
#include "shared/reservations.h"
#include "shared/share_services.h"
#include "M/model_build_seams.h"
#include "dialogs/settings/display_opts_dlg.h"
#include "dialogs/settings/render_settings_dlg.h"
#include "shell/app/commands/camset_commands.h"
#include "shell/app/commands/menu_3d.h"
#include "views3d/name_prompts.h"
#include "views3d/output/vect_out.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/app/start_document.h"
#include "shell/app/view3d_settings.h"
#include "shell/editor_hooks.h"
#include "shell/settings_handover.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/dialogs/settings_pickup.h"
#include "base/screen_mapping.h"
#include "edit/select_criteria.h"
#include "tools/tool_dispatch.h"
#include "tools/poly_edit_hooks.h"
#include "tools/tool_edit_hooks.h"
#include "views3d/view3d_pick.h"
#include "views3d/view3d_state.h"
#include "views3d/view_xforms.h"
#include "edit/section_edits.h"
#include "views3d/sections/sect_elem_model.h"
#include "views3d/sections/sect_elems.h"
#include "views3d/sections/sect_images.h"
#include "views3d/sections/sect_rebuild.h"
#include "windows/cut_plane_windows.h"
#include "views3d/view3d_seams.h"
#include "windows/doc_titles.h"
#include "windows/model_windows.h"
#include "windows/window_updates.h"
#include "M/store/view3d_access.h"
#include "windows/color_palettes.h"
#include "planfile/plan_open.h"
#include "render/render_image.h"

namespace {
void InstallEditDimProcs() {
  // The table is filled by position, so this order must follow the fields of EditDimProcs. Two
  // functions of the same signature could change places without a compile error, and a field
  // inserted in the struct needs its function at the same place here.
  SetEditDimProcs(EditDimProcs{CalcNoteWidth, UpdWinDim, UpdWinDimTexts, UpdLabelGeom, UpdAssocDims, UpdDimLinkFlags,
                               AddDimPoint, JoinDims, UpdHatchAreaText, DupDimChain, RecalcDimChain, UpdDimTexts,
                               UpdDimElemPos, UpdElDimGeom, SetDimCopyFlags, CopyMarkedDims, ClearDimLinkFlags,
                               SetDimSelFlags, MoveSelectedDims, CopySelectedDims, CalcRoomWallSurf});
  // Elevating is offered in the floor plan only; a section or elevation window has no rotation.
  SetXformDialogProcs(XformDialogProcs{
      [](MultiplySettings* s) {
        // The window kind is read each time the dialog opens, not when the hook is installed, so
        // the two choices follow the window in use at that moment.
        return MultiplyDlg(&s->kind, &s->count, &s->elevStep, &s->distribute, DbWinKind() == kFloorPlanWinKind,
                           DbWinKind() != kSectionWinKind);
      },
      TransformDistanceDlg});
  // The rounding of a polygon corner asks its radius in the length dialog at the clicked point.
  PolyEditRoutines().lengthValueDlg = [](tb::Point where, double maxValue, double* value) {
    // The dialog returns only whether it was accepted; the number itself is fetched from
    // LastLengthValue afterwards. On a refusal value stays as the caller set it.
    if (!DoLengthValueDlg(&where, maxValue)) return false;
    *value = LastLengthValue();
    return true;
  };
}
}  // namespace

void InstallEditorHooks() {
  InstallEditDimProcs();
  InstallWatchPalette();
  SetGroupInfoTransformProc(XformGroupRef);
  SetLayerCombPrintProc([](const std::string& text) { PrintText(text); });
  // This fills the redraw, alert and title slots of the story settings only while they are still
  // null, so versions meant to replace them can be installed before this call and are kept. The
  // dialog and paste slots are overwritten in any case.
  InstallStoryDialogs();
  InstallCriteriaPalette();
  SetCtlBoxApplyProc(ApplyCtlBoxChange);
  // The struct starts value-initialised, so a hook with no assignment between here and
  // SetEditorHooks keeps its default.
  EditorHooks hooks{};
  // Menu slots take their handlers directly. DoViewMenu and DoStoryMenu, for instance, receive the
  // chosen item's number, so inserting an item in such a menu shifts the cases inside its handler
  // and needs no change here.
  hooks.fileMenu = DoFileMenu;
  hooks.editMenu = DoEditMenu;
  hooks.optionsMenu = DoOptionsMenu;
  hooks.menu3D = Do3DMenu;
  hooks.viewMenu = DoViewMenu;
  hooks.windowListMenu = DoWindowListMenu;
  hooks.update3DWin = Update3DWin;
  hooks.mark3DMethodItems = Mark3DMethodItems;
  hooks.init3DViewSettings = Init3DViewSettings;
  // The 3D environment: the Special menu's 3D switches follow a newly selected entry, and the
  // background colour goes to the 3D windows' palette.
  Env3DHooks env = GetEnv3DHooks();
  // Only two slots of the fetched table are changed; whatever else was in it goes back unchanged
  // with SetEnv3DHooks.
  env.viewSettingsChanged = Mark3DViewSettings;
  env.setPaletteEntry = [](int16_t index, const uint16_t rgb[3]) {
    SetPalettesEntry(index, tb::RGBColor{rgb[0], rgb[1], rgb[2]});
  };
  SetEnv3DHooks(&env);
  hooks.navPaletteMenuText = SetNavPaletteMenuText;
  // The same prompt serves a new set and a renamed one: the last argument is false here and true
  // in renameCamSetDlg below.
  GetCamSetDlgHooks().newCamSetDlg = [](char* name, int16_t kind) { return NamePromptDlg(name, kind, false); };
  GetCamSetDlgHooks().camSetNameDlg = CamSetNameDlg;
  GetCamSetDlgHooks().renameCamSetDlg = [](char* name, int16_t kind) { return NamePromptDlg(name, kind, true); };
  // A new view keyframe is named in the prompt with the dialog's own title.
  SetKeyframeNamePrompt([](char* name) { return NamePromptDlg(name, -1, false); });
  GetDisplayOptsSources().view3DFlags = []() -> int32_t { return GetView3DFlags(); };
  // The two flags are independent: one call may do both jobs, one or neither, and the camera set's
  // redraw is cleared before the path's range is drawn.
  hooks.planPendingWork = [](tb::WindowPtr plan, bool camSetRedraw, bool rangeRedraw) {
    if (camSetRedraw) ClearCamSetRedraw(plan);
    if (rangeRedraw) RedrawCamPathRange(plan);
  };
  hooks.paletteMenu = DoPaletteMenu;
  hooks.elemDataMenu = DoElemDataMenu;
  hooks.preferencesMenu = DoPreferencesDlg;
  hooks.storyMenu = DoStoryMenu;
  hooks.sharedProjectMenu = DoSharedProjectMenu;
  hooks.layerCombMenu = DoLayerCombMenu;
  hooks.renderingSettingsMenu = DoRenderSettingsDlg;
  GetRenderSettingsSources().hasJPEGLib = HasJPEGLib;
  // The settings warn while the shadows asked for (the sun's, the lamps') are not built yet.
  GetRenderSettingsSources().modelReadyForOptions = ShadowsDone;
  // The model store counts the renderer's shadow passes for its progress.
  m3d::ModelStoreHooks storeHooks = m3d::GetModelStoreHooks();
  storeHooks.countShadowLightSteps = [](bool flag, int32_t first, int32_t last) -> int32_t {
    return CountShadowPasses(flag, first, last);
  };
  // The writers of binary models (model files, parts made from the 3D model) carry the textures'
  // pixels, which the renderer reads from their pictures.
  storeHooks.loadTexturePixels = LoadRenderTextures;
  m3d::SetModelStoreHooks(&storeHooks);
  // A drawing converted into library parts: each part's 3D (its bodies as binary 3D data, or its QZL
  // text) goes into the part the 2D pass entered in the library.
  ExchangeHooks exchange = GetExchangeHooks();
  exchange.SaveOutputPart3D = [](const char* name, tb::Handle text) -> int16_t {
    return SaveModelAsLibPart(name, text);
  };
  SetExchangeHooks(&exchange);
  // The 3D window's sun shadows take their casters from the renderer's sun pass.
  SetSunLightRender(CalcSunShadowsFor);
  // Answers with the bytes a rendering would need, as a 32-bit number, or a negative one when
  // there is no estimate. The edge count is needed for the call but is not passed on.
  GetRenderSettingsSources().estimateMemory = [](int16_t width, int16_t height, int16_t firstRow, int16_t lastRow,
                                                  int16_t bandLines, int16_t cacheRun, int16_t oversample, bool shadows,
                                                  bool smooth, bool textures, int32_t* peakPolys) -> int32_t {
    int32_t edges = 0, polys = 0;
    const int64_t bytes = EstimateRenderNeeds(width, height, firstRow, lastRow, bandLines, cacheRun, oversample, shadows,
                                              smooth, textures, &edges, &polys);
    // Any negative estimate becomes the one code -1111, and peakPolys is then left untouched.
    if (bytes < 0) return -1111;
    // A caller that does not want the polygon count may pass null.
    if (peakPolys != nullptr) *peakPolys = polys;
    // The estimate is 64 bits wide and the slot 32. An estimate of 3,000,000,000 becomes
    // 2,147,483,647; a plain cast would make it negative, and the caller would take it for a
    // failure.
    return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
  };
  GetRenderSettingsSources().showLastRenderImage = ShowLastRenderImage;
  SetAfterPlanOpenProc([] { ReopenRenderImage(); });
  GetRenderSettingsSources().getView3DFlags = []() -> int32_t { return GetView3DFlags(); };
  // The settings carry the flags in 32 bits but only the low 16 are stored: 0x10001 arrives as 1.
  // A new flag must therefore fit in the low 16 bits.
  GetRenderSettingsSources().setView3DFlags = [](int32_t f) { SetView3DFlags(static_cast<uint16_t>(f)); };
  // The engine pop-up offers the installed picture add-ons (kind list 8); 3D > Render runs the chosen
  // one through the renderer's add-on interface, which the add-on manager reaches by these hooks.
  GetRenderSettingsSources().pictureAddOns = [](int16_t* count) { return GetAddOnList(8, count); };
  GetRenderSettingsSources().addOnName = [](int16_t kind, char* name) {
    return GetAddOnKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  };
  // The chosen engine is the add-on manager's chosen rendering add-on, which the plan file and the
  // preferences keep.
  GetRenderSettingsSources().curRenderAddOn = CurRenderAddOn;
  GetRenderSettingsSources().setCurRenderAddOn = SetCurRenderAddOn;
  InstallPictureAddOnEngine();
  InstallRenderTableSlots();
  hooks.specialMenu = DoSpecialMenu;
  hooks.addOnMenu = [](int16_t item) { DoServiceAddOnCmd(item); };
  hooks.polyEditMenu = DoPolyEditMenu;
  hooks.elemFitMenu = DoElemFitMenu;
  hooks.lineTransformMenu = DoLineTransformMenu;
  hooks.calcMenu = DoCalcMenu;
  hooks.saveSpecialMenu = DoSaveSpecialMenu;
  hooks.membersMenu = DoMembersMenu;
  hooks.arrangeMenu = DoArrangeMenu;
  hooks.helpMenu = DoHelpMenu;
  hooks.recentFileItem = DoRecentFileItem;
  hooks.pictureGuideItem = DoPictureGuideItem;
  // The toolbox and the left arrow key give the settings command for the current tool.
  hooks.toolSettings = [](int16_t) { DoSelSettings(false, 0, 0); };
  // Unlike toolSettings above, which ignores its argument and passes type 0, this slot hands the
  // caller's type on.
  hooks.selSettings = [](int16_t type) { DoSelSettings(false, type, 0); };
  hooks.elemOptionClick = ElemOptionClick;
  hooks.commandClick = [](double x, double y, bool shift) { DoCommandClick(Coord{x, y}, shift); };
  // Fillet and chamfer ask their radius with the length dialog (at most 1000).
  SetLineJoinLengthProc([](double* radius) {
    // The null point means that no clicked position is given, unlike the polygon corner's call
    // above. A cancelled dialog leaves radius as it was.
    if (!DoLengthValueDlg(nullptr, 1000.0)) return false;
    *radius = LastLengthValue();
    return true;
  });
  hooks.periodicSaveTick = PeriodicSaveTick;
  hooks.digitizerPoll = DigitizerPoll;
  // The state is checked first, so with the digitizer off the hook returns false and leaves x and
  // y unwritten.
  hooks.digitizerPoint = [](double* x, double* y) {
    if (!DigitizerIsOn()) return false;
    GetDigitizerPoint(x, y, nullptr);
    return true;
  };
  hooks.planEditCmd = PlanEditCmd;
  SetPlanEditSeams(PlanEditSeams{CutCopyClear, PasteClipboard});
  SetSectCopyHooks(SectCopyHooks{ExplodeSelVirtSy, FreeExplodedElems});
  SetSectImageHooks(
      SectImageHooks{BuildSectElemModel, MakeSectElemImage, DropSectElemModel, ElemImageOption, PrepareSectImage});
  // Filled by position. The leader test reads the project's record on each call and so follows a
  // change of project. The last function turns the arguments round, because the hook gives the
  // item first and LogEvent wants the text first.
  SetLinkShareHooks(LinkShareHooks{ShareMode, [] { return Cohortix().leader != 0; },
                                    [](int16_t item, const char* text) { LogEvent(text, item); }});
  // These too go by position: read, write, clear, park, unpark, drop the parked views, re-key the
  // story links. Swapping neighbours with the same signature would compile and do the wrong job.
  SetLinkedViewSectHooks(LinkedViewSectHooks{ReadLinkViewSect, WriteLinkViewSect, ClearLinkedViews, ParkLinkedViews,
                                             UnparkLinkedViews, DropParkedLinkedViews, RekeyStoryLinks});
  SetLineTypeScrapHooks(LineTypeScrapHooks{PutLineTypeScrap, GetLineTypeScrap});
  // Listing 1 is the element list and 2 the room list; other numbers are ignored.
  hooks.updListing = [](int16_t listing) {
    if (listing == 1) ShowListWindow();
    else if (listing == 2) ShowRoomListWindow();
  };
  hooks.calcWinClosed = ForgetListSource;
  hooks.isProjectDone = IsProjectDone;
  hooks.isCurMemberAdmin = IsCurMemberAdmin;
  hooks.isShareReadOnly = IsShareReadOnly;
  hooks.noLinkedViews = [] { return LinkedViewCount() == 0; };
  hooks.isStoryLockedForMe = IsStoryLockedForMe;
  // Only a member's copy without full access has its reservation extended with the client layers.
  // In the other share modes, or with full access, the hook changes nothing.
  hooks.sharedLayersChanged = [] {
    CohortixInfo& info = Cohortix();
    if (info.shareMode == kShareMemberCopy && info.fullAccess == 0) AddClientLayersToReserve(info.curMemberId, info.reserves);
  };
  hooks.has3DViewHistory = Has3DViewHistory;
  hooks.sectionFlags = [] { return static_cast<int16_t>(FrontSectFlags()); };
  hooks.zoom3DView = Zoom3DView;
  hooks.pan3DView = Pan3DViewBy;
  hooks.disposeSectionModel = DisposeSectionModel;
  hooks.syncSectionWins = SyncSectionWins;
  hooks.refreshPlacedLibParts = RefreshPlacedLibPartData;
  hooks.libPartCount = CountLoadedLibParts;
  hooks.libPartTitle = GetLibPartTitle;
  hooks.flushLibPartData = ResetAllLibPartData;
  // InstallDrawSinks gives the same function to the evaluation cache as its reset, so both ways of
  // emptying the cache do the same work.
  hooks.flushLibEvalCache = DropAllBinData;
  hooks.setLibRedrawAll = SetLibRedrawAllFlag;
  hooks.checkRoomStampPart = CheckRoomStampPart;
  // The success result is dropped on purpose, since the hook returns nothing; a caller can judge
  // only by what it finds in out.
  hooks.memberName = [](int16_t memberId, char* out) { (void)GetMemberName(MemberTable(), memberId, out); };
  hooks.settingSectSize = SettingSectSize;
  hooks.getSettingSect = GetSettingSect;
  hooks.putSettingSect = PutSettingSect;
  // The order changes on the way: extra moves ahead of what, and what shrinks to a yes or no. A
  // call with what 2 and extra 5 reaches LogModelChange as 5 and true.
  hooks.noteElemChange = [](int32_t ind, int16_t type, int16_t what, int16_t extra, int64_t stamp) {
    LogModelChange(ind, type, extra, what != 0, stamp);
  };
  hooks.openStartDocument = OpenStartDocument;
  hooks.saveForRecovery = SavePlanForRecovery;
  hooks.updMenusAtStart = UpdMenusAtStart;
  hooks.noteLastPlan = NoteLastPlan;
  hooks.isRecoverablePlan = [](int16_t refNum) {
    int32_t version = 0;
    // The version must be exactly the current one. A plan whose header reads well but carries
    // another version is not offered for recovery.
    return ReadPlanFileHeader(refNum, &version) == 0 && version == kPlanFileVersion;
  };
  hooks.newPlanDoc = NewPlanDoc;
  hooks.savePlanFile = [](tb::WindowPtr window, int16_t volume, int32_t folderId, const unsigned char* name,
                          int16_t fileKind) { return SavePlanFileIn(window, volume, folderId, name, fileKind, false); };
  hooks.winPicture = [](tb::WindowPtr window) { return RenderWinImage(window, 0, 0, 0, false, nullptr); };
  hooks.view3DPicture = Get3DWindowPictureToSave;
  // Mat1CallBack works on a request record whose action selects the job and returns 1 on success.
  // Two requests are made, one for the list with its count and one for the name of the no-material
  // entry, and both must succeed.
  hooks.linkMaterialList = [](bool withNone, tb::Handle list, int32_t* count, char* noneName) {
    MatCtrlRec rec{};
    rec.action = 2;
    rec.withNone = withNone ? 1 : 0;
    rec.list = list;
    if (Mat1CallBack(&rec) != 1) return false;
    *count = rec.count;
    // A fresh record keeps fields of the list request from leaking into this one. If this request
    // fails, count is already written though the result is false, so callers should use the
    // outputs only after true.
    MatCtrlRec none{};
    none.action = 4;
    none.entry = noneName;
    return Mat1CallBack(&none) == 1;
  };
  // Builds the line type list in a local pop-up object and gives its entries and picture to the
  // caller. On success the object is not disposed, because that would take back the two handles
  // just handed out; from then on they are the caller's.
  hooks.linkLineTypeList = [](int16_t width, int16_t height, uint8_t flag, tb::Handle* entries, int16_t* reported,
                              tb::PicHandle* picture) -> int16_t {
    LTPopupObj list{};
    const int16_t err = RebuildLTPopup(&list, width, height, flag);
    // A build that reports no error can still lack the entries or the picture. Such a half-made
    // list is disposed and reported as out of memory, so a zero result guarantees both handles.
    if (err != 0 || list.entries == nullptr || list.pict == nullptr) {
      DisposeLTPopup(&list);
      return err != 0 ? err : tb::memFullErr;
    }
    // The reports are 16-bit numbers. A count of 40000 is given as 32767, where a bare cast would
    // make it -25536; the list height below is limited in the same way.
    reported[0] = static_cast<int16_t>(std::min<int32_t>(list.count, 32767));
    reported[1] = list.sampleWidth;
    reported[2] = static_cast<int16_t>(std::min<int32_t>(list.listHeight, 32767));
    *entries = list.entries;
    *picture = list.pict;
    return 0;
  };
  // isNewOut must point to a variable, since it is read back here after the reload has filled it.
  // The index is returned whatever its value.
  hooks.reloadLibPart = [](const tb::FSSpec& spec, int16_t* kindOut, bool* isNewOut) {
    const int32_t index = ReloadLibPart(spec, kindOut, isNewOut);
    // The plan's placed parts whose file changed are drawn anew.
    if (index > 0 && !*isNewOut) {
      // Only marks the window for rebuilding; nothing is drawn here, and with no plan window open
      // there is nothing to mark.
      if (tb::WindowPtr plan = FindWin(kFloorPlanWinKind); plan != nullptr) SetWinRebuild(plan, 1);
    }
    return index;
  };
  SetEditorHooks(hooks);
  InstallView3DWindow();
  InstallPart3DViewHooks();
  InstallVectOut3D();
  InstallViewFillReceivers();
  // The arrow tool's rectangle selection from a click on empty ground.
  ToolRoutines().arrowRect = [](Coord click) { SelectInMarquee(CoordToPt(click)); };
  // A drag on the selection with the arrow tool moves it.
  ToolEdits().moveSelection = MoveSelectionByDrag;
  // A drag of a selected element's point resizes it; a drag inside the marquee stretches.
  ToolEdits().dragEdit = [](Coord pressed, bool useStoredPt, bool forceArea) {
    // DoResize is not given the pressed point, so it has to be stored before the call; in the
    // other order the drag would start from an earlier point.
    SetXformStartPt(pressed);
    DoResize(useStoredPt, forceArea);
  };
  Install3DEditHooks();
  FileDlgServices files{};
  // The outputs are written only when the header could be read; on an error they keep the caller's
  // values. name must have room for 32 bytes.
  files.readPlanHead = [](int16_t refNum, int32_t* version, int16_t* planType, uint16_t* byteOrder, char* name) {
    PlanFileHeader header{};
    const int16_t err = ReadPlanFileHeader(refNum, &header);
    if (err != 0) return err;
    *version = header.version;
    *planType = header.sourceKind;
    *byteOrder = header.byteOrder;
    // The whole 32-byte field is copied and its last byte then set to zero, so a name that fills
    // the field loses its last character but always ends.
    std::memcpy(name, header.docName, 32);
    name[31] = '\0';
    // Typed because both returns must give the lambda the same result type: a bare 0 would be an
    // int beside the int16_t error and would not compile.
    return int16_t{0};
  };
  files.readPlanPreview = ReadPlanPreviewInfo;
  files.readLibPartPreview = ReadLibPartPreview;
  files.hasJpegLib = HasJPEGLib;
  files.readClipPreview = ReadClipFilePicture;
  files.readPictInfo = ReadPictFileInfo;
  files.curWin = [] { return reinterpret_cast<tb::WindowPtr>(CurWin()); };
  files.winFileName = GetWinFileName;
  files.winKind = [](tb::WindowPtr window) { return static_cast<int16_t>(GetWinKind(window)); };
  files.findWin = [](int16_t kind) { return FindWin(kind); };
  // The conditions run in order and stop at the first failure: a plan window, document information
  // for it, then its place on disk. Only the last step fills the volume and folder, so they count
  // only after true. The file name is received and dropped.
  files.planFolder = [](int16_t* vRefNum, int32_t* dirID) {
    tb::WindowPtr plan = FindWin(kWinKindPlan);
    unsigned char name[64] = {};
    return plan != nullptr && GetWinDocInfo(plan, nullptr) && GetWinDocSpec(plan, vRefNum, dirID, name);
  };
  // The story's number text comes with its name and needs a buffer of its own, though only the
  // name goes to the caller.
  files.storyName = [](char* name) {
    char number[32];
    GetCurrStoryName(name, number);
  };
  files.planShareKind = ShareMode;
  files.addOnKinds = GetAddOnList;
  files.addOnKindAccepts = KindHasFlags;
  files.view3DTakesParts = [](tb::WindowPtr window) {
    // An object is made of a parallel projection of the kinds 1, 2, 3 and 9 (the view its plan symbol
    // comes from), never of a perspective. The view is the one the window shows now (the part's 3D
    // window shows the part's view).
    const Proj3DSettings& view = GetWinKind(window) == 28 ? View3DWin().partViewRec : View3DWin().planViewRec;
    const int16_t p = view.projKind;
    return view.perspective == 0 && (p == 1 || p == 2 || p == 3 || p == 9);
  };
  files.shadedMethod = IsShadedMethod;
  files.loadedPartAt = [](const char* fileName, int16_t vRefNum, int32_t dirID) {
    // Loaded parts are numbered from 1, so the count itself is the last valid index. An entry that
    // cannot be read is passed over and the search goes on.
    for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
      LoadedLibPartInfo part{};
      // Volume and folder are compared before the name, so files of the same name in different
      // folders stay distinct. Letter case is ignored: WALL and wall in one folder are the same
      // file.
      if (GetLoadedLibPart(i, &part) && part.vRefNum == vRefNum && part.dirID == dirID && part.fileName[0] != '\0' &&
          w32::lstrcmpiA(part.fileName, fileName) == 0) {
        return true;
      }
    }
    return false;
  };
  SetFileDlgServices(files);
  InstallPlotSinks();
  InstallDrawSinks();
  // The settings library's slots that the dialogs serve.
  ZuntCallbacks& zunt = ZuntCallbackTable();
  // The table is reached by reference, so each assignment works at once and no Set call follows.
  // The palettes' table below is filled in the same way.
  zunt.penWidthEdit = SetDlgCurPen;
  zunt.nextPreviewSlot = NextPreviewSlot;
  zunt.penWidthText = PenWidthText;
  zunt.setItemValue = SetItemValueIfNew;
  // The cast is unchecked: whoever calls this slot must pass a MatCtrlRec, because the untyped
  // pointer carries nothing to test.
  zunt.matCallBack = [](void* record) { return Mat1CallBack(static_cast<MatCtrlRec*>(record)); };
  // The library part editor's slots: an open cell edit ended, and the current editor's part kind.
  zunt.refreshLibEditor = EndEdCellEdit;
  zunt.getLibEditorWord = GetCurEdPartKind;
  InstallLibEditor();
  // Scripts that call a part held in an open editor or text window run it as the window has it.
  SetLibLookupHooks(LibLookupHooks{.openScriptText = OpenWinScriptText});
  InstallEdSave();
  SetEdPartSavedProc(StopChangeLog);
  InstallEdTexts();
  InstallEditorImport();
  InstallEdDebug();
  // The navigation palettes apply changed camera values through the settings code.
  PaletteSeams& palettes = PaletteSeamTable();
  palettes.applyCameraValues = ApplyCameraValues;
  palettes.newCamSet = NewCamSetCmd;
  palettes.deleteCamSet = DeleteCamSetCmd;
  palettes.camSetCommand = CamSetCmd;
  palettes.loadCamSetGlobals = LoadCamSetSettings;
  palettes.sunDialog = SunDialogOnAngles;
  palettes.renameCamSet = RenameCamSetCmd;
  SetCityRightsHooks(CityRightsHooks{MemberPrivileged, IsCurMemberAdmin});
  // The windows clear the shared project's state through this when a project window goes.
  SetCohortixResetHook([] { ResetCohortixInfo(0); });
  // Palette 1329 finishes through the shared project's member list and sign-in.
  palettes.memberIdAt = [](int32_t index) { return MemberIdAt(MemberTable(), index); };
  // The member id and the access, with two flags, go on unchanged, and the result of the sign-in
  // is returned to the palette.
  palettes.signInSharedProject = [](int16_t memberId, int16_t access, bool flagA, bool flagB) {
    return SignInSharedProject(memberId, access, flagA, flagB);
  };
  // The sign-in palette opens when a project opens; it stores its request in the project's lists.
  InstallCohortixPalette();
  palettes.clearSelection = [] { ClearSelMarks(); };
  palettes.redrawPlan = [] {
    if (tb::WindowPtr plan = FindWin(kFloorPlanKind); plan != nullptr) RedrawWindow(6, plan);
  };
}

// The plotter's functions go in directly where the signatures agree. The drawing side passes
// points as Coord, so the arc, circle and text slots take them apart into the separate x and y
// that the plotter's functions expect.
void InstallPlotSinks() {
  PlotSinks sinks{};
  sinks.beginPlot = BeginPlot;
  sinks.endPlot = EndPlot;
  sinks.beginPenPasses = BeginPenPasses;
  sinks.nextPenPass = NextPenPass;
  sinks.beginPassDrawing = BeginPassDrawing;
  sinks.endPassDrawing = EndPassDrawing;
  sinks.morePenPasses = MorePenPasses;
  sinks.endWholePlot = EndWholePlot;
  sinks.assignPlotPens = AssignPlotPens;
  sinks.carouselPenCount = GetCarouselPenCount;
  sinks.activePen = ActivePen;
  sinks.pltOptions = [](int16_t selector) { return PltOptions(selector); };
  // Gives the length of one plotter unit. The plotter's record is read on every call, so a change
  // of plotter shows at the next question.
  sinks.getPlotterStep = [](double* length) {
    const float u = CurPlds().unitsPerMM;
    // The step is the reciprocal of the units per millimetre: 40 units give 1 / 40 = 0.025. The
    // same 0.025 serves when the units are zero or negative, which also avoids dividing by zero. A
    // null length is simply ignored.
    if (length != nullptr) *length = u > 0.0f ? 1.0 / u : 0.025;
  };
  sinks.plotLine = PlotterLine;
  sinks.plotArc = [](Coord centre, Coord begin, double sweep) {
    return PlotterArc(centre.x, centre.y, begin.x, begin.y, sweep);
  };
  sinks.plotCircle = [](Coord centre, double radius) { return PlotterCircle(centre.x, centre.y, radius); };
  sinks.plotPolygon = PlotterPolygon;
  sinks.plotText = [](const char* text, int16_t font, uint8_t face, Coord pos, double size, double angle, double slant,
                      double penWidth) {
    PlotText(text, 0, pos.x, pos.y, font, face, true, size, 0.0, 0.0, angle, slant, 1.0, penWidth);
    // Success is judged by the abort flag alone: 1 when the operation was aborted, 0 otherwise.
    return static_cast<int16_t>(gOpAborted() != 0 ? 1 : 0);
  };
  sinks.setPlotColourOnly = SetPlotColourOnly;
  sinks.getPlotScale = GetPlotScale;
  SetPlotSinks(sinks);
}

// Each output format gets a table of its own, so one can be changed without touching the others.
// After them come the services through which the plan drawing gets library part data and symbols,
// and the procedures that free evaluated part data when the library or an element changes.
void InstallDrawSinks() {
  DxfSinks dxf{};
  dxf.begExpElem = BegExpElem;
  dxf.endExpElem = EndExpElem;
  dxf.dxfLine = DxfLine;
  dxf.dxfArc = DxfArc;
  dxf.dxfPutPolyline = DxfPutPolyline;
  dxf.dxfSolid = DxfSolid;
  dxf.dxfHotspot = DxfHotspot;
  dxf.dxfNewFillBlock = DxfNewFillBlock;
  dxf.dxfSolidPoly = DxfSolidPoly;
  dxf.dxfPolyArcs = DxfPolyArcs;
  dxf.dxfPoly = DxfPoly;
  dxf.dxfPutText = DxfPutText;
  dxf.dxfPutLabel = DxfPutLabel;
  dxf.begExpBlock = BegExpBlock;
  dxf.endExpBlock = EndExpBlock;
  dxf.dxfPutWinDim = DxfPutWinDim;
  dxf.dxfElemBracket = [] { return DxfElemBracket(); };
  dxf.dxfExportOpts = [] { return DxfExportOpts(); };
  dxf.dxfLibPartInsert = DxfLibPartInsert;
  dxf.dxfSeqEnd = PutDXFSeqEnd;
  SetDxfSinks(dxf);

  PagemondeSinks pq{};
  pq.putPQBegGroup = PutPQBegGroup;
  pq.putPQBegAutoGroup = PutPQBegAutoGroup;
  pq.putPQEndAutoGroup = PutPQEndAutoGroup;
  pq.putPQLineRec = PutPQLineRec;
  pq.putPQMarkerLine = PutPQMarkerLine;
  pq.putPQArc = PutPQArc;
  pq.putPQCircle = PutPQCircle;
  pq.pqPutPolyFill = PQPutPolyFill;
  pq.putPQSpline = PutPQSpline;
  pq.putPQHotspot = PutPQHotspot;
  pq.putPQPicture = PutPQPicture;
  pq.putPQNoteText = PutPQNoteText;
  pq.putPQText = PutPQText;
  pq.pqSetDerivedLayer = PQSetDerivedLayer;
  pq.pqResetLayer = PQResetLayer;
  SetPagemondeSinks(pq);

  // The slot is set by its name, so it does not depend on the order of the struct's fields.
  SetLibMakerSinks(LibMakerSinks{.writeLineToPlanFile = WriteLineToPlanFile});

  QzlSinks qzl{};
  qzl.qzlPutLine = PutQZL2DLineRec;
  qzl.qzlPutPolyline = PutQZL2DPolyline;
  qzl.qzlPutArc = PutQZL2DArc;
  qzl.qzlPutCircle = PutQZL2DCircle;
  qzl.qzlPutSpline = PutQZL2DSpline;
  qzl.qzlPutPolyFill = PutQZL2DFill;
  qzl.qzlPutPolygon = PutQZL2DPolygon;
  qzl.qzlPutPicture = PutQZL2DPicture;
  // Each text of a note is a one-line text of its own.
  qzl.qzlPutNoteText = [](int16_t, const Note& note, const char* text) { PutQZL2DText(note, text); };
  qzl.qzlPutTextBlock = PutQZL2DTextBlock;
  qzl.qzlPutSymbol = PutQZL2DSymbol;
  SetQzlSinks(qzl);

  PlanDumpSinks dump{};
  dump.dumpWallHead = DumpWallHead;
  dump.dumpLibPartElem = [](int16_t kind, int32_t elemInd, int32_t libInd, Coord pos, double angle) {
    // The dump takes the direction as a cosine and a sine in place of an angle in radians: angle 0
    // becomes 1 and 0.
    DumpLibPartOfElem(kind, elemInd, libInd, pos, std::cos(angle), std::sin(angle));
  };
  SetPlanDumpSinks(dump);

  LibPartSymbolServices parts{};
  parts.loadLibPartData = LoadLibPartData;
  parts.getLibPartFlags = GetLibPartFlags;
  parts.getLibPartNominalWidth = GetLibPartNominalWidth;
  parts.getLibPartBoxHotspots = GetLibPartBoxHotspots;
  parts.copyLibPartSymbol = CopyLibPartSymbol;
  parts.runLibPart2D = RunLibPart2D;
  // The hook passes only the room; the full stamp is asked for each time.
  parts.roomStampSymbol = [](const Room* room) { return GetRoomSym2D(room, nullptr, kRoomStampFull, true); };
  parts.planDrawPass = ZoneRelationsDrawPass;
  SetLibPartSymbolServices(parts);
  InstallOut2DReceivers();
  // Reloading the library empties the evaluated-data cache; a part swapped for another frees the
  // slot of each of its instances, and so does a deleted or replaced element.
  EvalCacheProcs cacheProcs;
  cacheProcs.reset = DropAllBinData;
  cacheProcs.freeSlot = [](int32_t slot, int32_t unId) { FreeBinSlot(slot, -1, unId, true, true); };
  SetEvalCacheProcs(cacheProcs);
  // A library copy confirmed in the library folders dialog is brought up to date at once.
  SetRefreshExtraFolderProc([] { UpdateLibCopy(); });
  // The link procedures are fetched first because only one slot is changed here; starting from an
  // empty table would wipe out the others.
  ElemLinkProcs links = GetElemLinkProcs();
  // The hook's third argument is ignored, and FreeElemBinData gets 0 in its place whatever the
  // caller passed.
  links.freeElemBinData = [](int16_t kind, int32_t ind, int16_t) { FreeElemBinData(kind, ind, 0); };
  SetElemLinkProcs(links);
  InstallBin3DStream();
}
