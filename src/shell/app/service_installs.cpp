/*
 * Connects the program's layers at start: it fills tables of function pointers and hands them to
 * the setters of the modules that call through them. InstallLayerServices is the way in; it
 * installs the core table by InstallCoreHooks, then the tables for sharing, windows, dialogs and
 * the 3D model, then lets the drawers and tools install themselves. Small lambdas and local
 * helpers stand where a hook's arguments differ from those of its target or where a value must be
 * read at the time of the call. Control comes back later through these pointers, so their targets
 * run long after the installing functions returned.
 */
#include "shell/app/service_installs.h"

#include <cstring>

#include "shell/app/commands/menu_3d.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/command_state.h"
#include "addons/movie_addons.h"
#include "render/movie_addon_access.h"
#include "shell/app/start_document.h"
#include "shell/appl_interface.h"

#include "attributes/attr_images.h"
#include "attributes/dialogs/materials_dlg.h"
#include "M/store/model_file.h"
#include "M/store/model_slots.h"
#include "M/model_facades.h"
#include "M/view_cut.h"
#include "M/sun_shadows.h"
#include "M/view_method_hooks.h"
#include "addons/addon_manager.h"
#include "addons/addon_services.h"
#include "addons/path_services.h"

#include "base/big_arrays.h"
#include "platform/toolbox/memory.h"
#include "dialogs/error_alerts.h"
#include "addons/elem_change_log.h"
#include "addons/model_host_services.h"
#include "addons/service_entries.h"
#include "base/big_arrays.h"
#include "base/core_hooks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/step_db.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "edit/undo_redo.h"

#include "dimensions/assoc_dims.h"
#include "database/elem_index_maps.h"
#include "geom/spline_division.h"
#include "windows/message_windows.h"
#include "geom/spline_intersections.h"
#include "planfile/doc_file_titles.h"
#include "base/win_layer_masks.h"
#include "settings/lib_default_recs.h"
#include "library/archive_lib_installs.h"
#include "library/library_services.h"
#include "library/lib_part_file.h"
#include "library/lib_settings_apply.h"
#include "library/part_eval.h"
#include "library/request_answers.h"
#include "output/font_registry.h"
#include "output/outline_text.h"
#include "plandraw/basic_elems.h"
#include "plandraw/camera_draw.h"
#include "plandraw/constr_draw.h"
#include "plandraw/dim_draw.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "views3d/output/vect_out.h"
#include "views3d/sections/sect_rebuild.h"
#include "primitives/model_build_driver.h"
#include "render/material_preview.h"
#include "views3d/cam_path.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_methods.h"
#include "views3d/view3d_state.h"
#include "views3d/view_xforms.h"
#include "scripthost/projection_2d.h"
#include "plandraw/hotspot_draw.h"
#include "plandraw/line_types.h"
#include "plandraw/pen_table.h"
#include "plandraw/pict_draw.h"
#include "plandraw/pict_obj_draw.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/reservation_draw.h"
#include "plandraw/selection_marks.h"
#include "planfile/plan_lib_step.h"
#include "primitives/model_prims.h"
#include "primitives/primitive_services.h"
#include "plandraw/section_marker_draw.h"
#include "plandraw/symbol_draw.h"
#include "plandraw/text_draw.h"
#include "planfile/old_env_sects.h"
#include "planfile/plan_fonts.h"
#include "settings/plan_settings.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "planfile/project_receive.h"
#include "shared/admin_file.h"
#include "shared/lock_elems.h"
#include "shared/member_names.h"
#include "shared/member_settings.h"
#include "shared/membership.h"
#include "shared/project_session.h"
#include "shared/project_setup.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_palette.h"
#include "shared/member_dialogs.h"
#include "shared/project_setup_dlg.h"
#include "shared/reservations.h"
#include "shared/share_services.h"
#include "shell/edit_right_notes.h"
#include "shell/main_loop.h"
#include "scripthost/text_channel.h"
#include "edit/poly_edit_installs.h"
#include "tools/arc_tool.h"
#include "tools/poly_edit_hooks.h"
#include "tools/poly_elem_edit.h"
#include "tools/column_tool.h"
#include "tools/fill_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/line_arc_chain.h"
#include "tools/object_tool.h"
#include "tools/opening_tool.h"
#include "tools/room_tool.h"
#include "tools/slab_tool.h"
#include "tools/old_roof_tool.h"
#include "tools/roof_tool.h"
#include "tools/line_tool.h"
#include "tools/spline_tool.h"
#include "tools/text_tool.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/label_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/section_tool.h"
#include "dimensions/dim_tool_installs.h"
#include "dimensions/label_edit.h"
#include "dimensions/poly_area.h"
#include "listing/list_settings.h"
#include "listing/list_state.h"
#include "planfile/settings_sects.h"
#include "views3d/view3d_facades.h"
#include "windows/snap_grid.h"
#include "tools/wall_tool.h"
#include "tools/camera_tool.h"
#include "tools/select_click.h"
#include "tools/marquee_tool.h"
#include "walls/wall2_draw.h"
#include "walls/wall2_services.h"
#include "walls/wall_outline.h"
#include "walls/wall_poly_corners.h"
#include "windows/activate_seams.h"
#include "windows/palettes.h"
#include "windows/quick_views_palette.h"
#include "windows/scroll_bars.h"
#include "windows/progress_win.h"
#include "walls/wall_joined_changes.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

// The member table is asked for on each call, so the name comes from the table of that moment. The
// lookup's result is dropped: a caller of the hook gets nothing but what GetMemberName left in
// out.
void MemberName(int16_t memberId, char* out) { (void)GetMemberName(MemberTable(), memberId, out); }
// Reads the plan settings anew on each call. It is installed once, yet a tolerance changed later
// takes effect with the next question.
double PlanArcFitTol() { return PlanSettings().ArcFitTol; }
double WindowScale() { return WinScaleX(); }

// The snap grid keeps the references of lines, arcs and circles by item kinds of its own.
void ForgetSnapElem(int16_t type, int32_t ind) {
  // A type that is neither line nor arc gets the circle kind here, so the value counts only behind
  // the type test of the next line. Without that test, forgetting a wall with index 12 would drop
  // the reference of circle 12. Types outside the three leave the snap grid as it is.
  const uint8_t kind = type == kLineType ? kSnapKindLine : type == kArcType ? kSnapKindArc : kSnapKindCirc;
  if (type == kLineType || type == kArcType || type == kCircType) ForgetSnapElem16(SnapRef{kind, 0, 0, ind});
}

// The three calls form one bracket: the link flags are brought up to date, the dimensions are
// updated while the flags stand, and the flags are cleared last. Clearing them earlier would take
// them from the update; leaving them would carry this step's flags into the next one.
void UpdAssocDimsOfStep() {
  UpdDimLinkFlags();
  UpdAssocDims(true, false);
  ClearDimLinkFlags();
}

}  // namespace

// Builds a complete table rather than changing the present one: it starts from an empty CoreHooks,
// and a hook that is not assigned here goes out with its default value. A hook set by an earlier
// table is not read back, so an addition to the core hooks belongs in this function.
void InstallCoreHooks() {
  CoreHooks hooks{};
  hooks.pollUserBreak = PollInputDuringOperation;
  hooks.curMemberId = CurMemberId;
  hooks.isAreaMine = IsAreaMine;
  hooks.shareMode = ShareMode;
  hooks.inLockSet = InLockSet;
  // The hook carries five arguments; the sixth of ReportEditRight is fixed at true for calls that
  // come this way.
  hooks.noteEditRight = [](int16_t code, int16_t layer, int16_t owner, int16_t share, bool allowLocked) {
    ReportEditRight(code, layer, owner, share, allowLocked, true);
  };
  hooks.memberOverride = MemberOverride;
  hooks.viewOwner = ViewOwner;
  // Section 303 of plans, the preferences and model files may hold the older environment record.
  SetOldEnvRecordTaker(TakeOldEnvPayload);

  // The set is fetched as a 16-bit number starting at 0 and then cut to one byte: 238 stays 238,
  // but 258 would arrive as 2. The charset pointer may be null when only the name is wanted;
  // faceName is passed on untested. The charset is written for an unknown font too, so the result
  // must be looked at first.
  hooks.getFontLogInfo = [](int16_t fontId, uint8_t* charset, char* faceName) {
    int16_t set = 0;
    const bool known = GetFontFaceName(fontId, &set, faceName);
    if (charset != nullptr) *charset = static_cast<uint8_t>(set);
    return known;
  };
  // fontNum works in two directions. With byName it receives the number found for the name;
  // without it, it is the input, the name is ignored and the answer tells whether that font is
  // installed. A null fontNum gives false in both cases.
  hooks.findFontByName = [](bool byName, const char* name, int16_t* fontNum) {
    if (fontNum == nullptr) return false;
    return byName ? FindFontByName(false, name, fontNum) : IsInstalledFont(*fontNum);
  };
  hooks.getFontNameById = FindFontNameById;
  // The same lookup as the hook above, with its first argument fixed at false; the hook above
  // leaves that choice to its caller.
  hooks.getSysFontNameById = [](int16_t fontId, char* out) { return FindFontNameById(false, fontId, out); };
  // The height goes out as GetCapHeight gives it, only widened to double; nothing is scaled on the
  // way.
  hooks.getFontCapHeight48 = [](int16_t font) { return static_cast<double>(GetCapHeight(font)); };
  hooks.setTextSizeByCap = SetTextSizeByCap;
  hooks.measureTextAtCap = MeasureTextAtCap;
  hooks.mapStoredFontName = MapStoredFontName;
  hooks.mapStoredFont = MapStoredFont;
  hooks.outlineMoveTo = GlyphStreamMoveTo;
  hooks.outlineLineTo = GlyphStreamLineTo;
  hooks.outlineQSpline = GlyphStreamQSpline;
  hooks.outlineClose = GlyphStreamClose;
  hooks.outlineDone = GlyphStreamEnd;

  hooks.readPlanFontList = ReadPlanFontList;
  hooks.getPlanFontScript = GetPlanFontScript;

  hooks.startProgress = StartProgress;
  hooks.beginProgressSub = BeginProgressSub;
  hooks.endProgressSub = EndProgressSub;
  hooks.nextProgressPhase = NextProgressPhase;
  hooks.stepProgress = StepProgress;
  hooks.stepProgressBy = StepProgressBy;
  hooks.skipProgressPhases = SkipProgressPhases;
  hooks.isProgressRunning = IsProgressRunning;
  hooks.stopProgress = StopProgress;
  hooks.updateRemainingTime = UpdateRemainingTime;

  hooks.getLibPartKind = GetLibPartKind;

  hooks.penTableColor = PenTableColor;
  // The rectangle is copied into the caller's box, so out must point to one, and the copy does not
  // follow later changes of the shown area.
  hooks.getShownRect = [](Box* out) { *out = ShownRect(); };
  hooks.markWinsRebuild = MarkWinsRebuild;
  hooks.resetPlanViewFlags = ResetPlanViewFlags;
  hooks.drawCtlBoxItem = DrawCtlBoxItem;
  hooks.markDocChanged = MarkDocChanged;
  hooks.stampDocModDate = StampDocModDate;

  // CurWin() is asked when the hook runs, not when it is installed, so the redraw goes to the
  // window that is current then.
  hooks.redrawCurWin = [] { RedrawWindow(0, CurWin()); };
  hooks.planDisplayMode = [] { return PlanDisplayMode(); };

  hooks.noteAlertIndPlain = NoteAlertIndPlain;
  hooks.layerProblemDialog = LayerProblemDialog;

  hooks.getMemberName = MemberName;

  hooks.libDefaultLayer = LibDefaultLayer;
  // The mask changed is that of the window current at the call. Code that changes another window's
  // mask cannot use this hook without making that window current.
  hooks.setCurWinLayerMask = [](int16_t layer, bool all, bool on) { SetWinLayerMask(CurWin(), layer, all, on); };

  hooks.stopChangeLog = StopChangeLog;
  // The members are filled by position, so this order must follow the declaration of
  // ModelChangeLogHooks. Two functions of the same signature could change places without a message
  // from the compiler.
  SetModelChangeLogHooks(ModelChangeLogHooks{GetChangeLogMode, ResetChangeLog, IsElemChangedSince, DropChangedBodies,
                                              RecheckChangeLog});
  SetWallOpeningRangesProc(GetWallOpeningRanges);

  // The lambda returns nothing, so an answer of the alert would not reach a caller of the hook.
  hooks.stopAlert = [](int16_t listId, int16_t index, const char* text, int16_t err, bool force) {
    StopAlertInd(listId, index, text, err, force);
  };
  hooks.docTitle = [](int16_t fileKind, int16_t vRefNum, int32_t dirId, const unsigned char* name,
                      unsigned char* out) { GetDocTitle(fileKind, vRefNum, dirId, name, out); };
  hooks.wallChanged = [](int32_t wallInd) { LogJoinedWallChanges(wallInd, 0); };
  // This hook takes the index first and the type second, while forgetSnapElem below takes the type
  // first. Both are plain integers that convert silently, so a call with the two exchanged still
  // compiles.
  hooks.elemChanged = [](int32_t ind, int16_t type) { LogModelChange(ind, type, 0, true, 0); };
  hooks.wall2Changed = [] { Wall2ChangeHook(); };
  hooks.forgetSnapElem = ForgetSnapElem;
  hooks.suspendSelMarks = SuspendSelMarks;
  hooks.resumeSelMarks = ResumeSelMarks;
  hooks.clearSelMarks = ClearSelMarks;
  hooks.updSelMarks = UpdSelMarks;
  hooks.hideSelMarks = HideSelMarks;
  hooks.flushSelMarks = FlushSelMarks;
  hooks.showItemMarks = ShowItemMarks;
  hooks.showItemRangeMarks = ShowItemRangeMarks;
  // Hook and target differ in name here: unmarkItem and hideItemsMarks lead to the deselecting
  // functions, whereas hideSelMarks above leads to HideSelMarks. Look at the target before
  // choosing between them.
  hooks.unmarkItem = DeselectSelEntry;
  hooks.hideItemsMarks = DeselectSelEntries;
  hooks.dropHiddenSelItems = DropHiddenSelItems;
  hooks.newElemIndexMaps = NewElemIndexMaps;
  hooks.disposeElemIndexMaps = DisposeElemIndexMaps;
  // The hook gets the bracketed sequence from the top, not UpdAssocDims itself, so its callers
  // need not care for the link flags.
  hooks.updAssocDims = UpdAssocDimsOfStep;
  hooks.bindPlanLibParts = BindPlanLibParts;
  hooks.checkStoredPoly = CheckStoredPoly;

  hooks.libPart2DBox = GetLibPart2DBox;
  hooks.libPartHdrValue = GetLibPartHdrValue;
  hooks.libPartSizes = GetLibPartSizes;
  // Hotspots are collected through the symbol's drawing routine, which is given the count and the
  // handle to fill. The two ones and the null pointer are fixed for this use.
  hooks.collectSymbolHotspots = [](int16_t kind, int32_t ind, int32_t wallInd, int32_t* countOut,
                                   tb::Handle hotspots) {
    DrwLibPartSymbol(kind, ind, wallInd, 1, 1, countOut, nullptr, hotspots);
  };
  hooks.wallPolyCorner = GetWallPolyCorner;
  hooks.wall2PolyCorner = GetWall2PolyCorner;
  hooks.toolSettings = DoToolSettings;
  hooks.toolDefaultLayer = GetToolDefaultLayer;
  // The table is handed over here and the local one ends with the function, so every assignment to
  // hooks must stand above this line.
  SetCoreHooks(hooks);
}

// Runs the installs in a fixed order with the core hooks first, so the later steps find that table
// in place. Neither this function nor InstallCoreHooks returns a status: a step that fails has no
// way to tell the caller through them.
void InstallLayerServices() {
  InstallCoreHooks();
  // Named members protect against a mix-up of the many similar pointers, but the language still
  // wants them in the order of their declaration. A member left out would get its default value
  // without an error.
  SetProjectShareHooks(ProjectShareHooks{.memberPrivileged = MemberPrivileged,
                                         .lastSyncTime = LastSyncTime,
                                         .memberUpdateFlag = MemberUpdateFlag,
                                         .projectPlanFile = ProjectPlanFile,
                                         .setShareMode = SetShareMode,
                                         .setCurMemberId = SetCurMemberId,
                                         .setProjectPlanFile = SetProjectPlanFile,
                                         .askMemberPassword = AskMemberPassword,
                                         .resetShareState = ResetShareState,
                                         .takeMemberRecord = TakeMemberRecord,
                                         .shareSection = ShareSection,
                                         .checkMemberCopy = CheckMemberCopy,
                                         .releaseSelectedOwner = ReleaseSelectedOwner,
                                         .keepPlanSettings = KeepPlanSettings,
                                         .mergeMemberSettings = MergeMemberSettings,
                                         .beforeCopySave = BeforeCopySave,
                                         .afterCopySave = AfterCopySave});
  // A project opens with the settings of the member the preferences name.
  SetSettingsUserNameSource(GetStartChoiceUserName);
  // Undo and the member settings change the story as the Story menu does.
  SetStorySelectProc(SelectStory);
  // The sign-in palette opens with the last sign-in name and keeps the next one.
  SetSignInNameHooks(SignInNameHooks{GetStartChoiceUserName, SetLastSignInName});
  // While nobody is signed in, the administration file's hold names the user the preferences keep.
  SetHolderNameSource(GetStartChoiceUserName);
  // The object movie and the panorama scene offer the installed movie add-ons.
  SetMovieAddOnAccess(MovieAddOnAccess{
      .kindList = GetAddOnList,
      .hasFlag = AddOnHasFlag,
      .flags = GetAddOnFlags,
      .kindName = [](int16_t kind, char* name) { return GetAddOnKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr); },
      .begin = BeginMovieAddOn,
      .end = EndMovieAddOn,
      // Pictures along the camera path, the whole animation, by the file add-on of the kind.
      .writeAnim = [](int16_t kind, int16_t fileRef) { return DoAddOnMenuCmd(kind, fileRef, 2, 0); }});
  // A window's new size: the sign-in palette lays its current page out again (its grow box lays out
  // the other pages as well when it is let go), the stored-views palette is drawn again, and a
  // document window's bars and bottom controls follow its new edges.
  SetWindowResizedHooks(WindowResizedHooks{
      .palette =
          [](tb::WindowPtr palette) {
            // The null test comes first for a reason: if the palette is not open and the search
            // answers null, a null argument would compare equal and a missing window would be laid
            // out.
            if (palette != nullptr && palette == FindPaletteWin(kSharedProjectPalette)) LayoutSharedPalette(palette, true, false);
          },
      .storedViews = DrawQuickViewsPalette,
      .bars = ResizeWinByClass});
  // Closing the window of a member copy sends and signs out, or signs out.
  SetSharedLeaveHooks(SharedLeaveHooks{[] { return DoNewReserve(true, true, false); }, SignOut});
  SetMemberDialogs(MemberDialogs{.projectSetup = ProjectSetupDlg,
                                 .memberList = [](tb::Handle, tb::Handle members, tb::Handle reserves) {
                                   // The project id is read when the dialog opens, so the list
                                   // belongs to the project of that moment. The first handle of
                                   // the hook has no name because it is not used.
                                   MemberListDlg(members, reserves, Cohortix().projectId);
                                 }});
  // The member list is likewise taken at the call; the caller supplies only the vector for the
  // ids.
  SetChooseMembersDlg([](std::vector<int16_t>* ids) { return ChooseMembersDlg(Cohortix().members, ids); });
  InstallStoryServices();
  InstallDbSettingsHooks();
  InstallAttrImageHooks();
  InstallStepDbProcs();
  InstallUndoRedo();
  InstallWinListProcs();
  InstallModelBigArrServices();
  InstallGrowZone();
  InstallAddOnInterfaces();
  InstallAddOnRenderHooks();
  // The add-on log of a file operation shows in the report text window at the operation's end.
  SetAddOnLogShowProc([](tb::Handle text, const char* title) { ShowReportText(text, title); });
  InstallLibPartFiles();
  InstallLibSettingsApply();
  InstallLibRequestAnswers();
  InstallTextChannels();
  InstallView3DFacades();
  InstallAnimHooks();
  // The materials dialog shows its material rendered on the renderer's preview scene.
  MaterialDlgHooks materialDlg = GetMaterialDlgHooks();
  // The present table was fetched first and only two members are replaced, so the other hooks of
  // the dialog keep what was installed before. Starting from an empty table would lose them.
  materialDlg.rendPreviewFileRef = RendPreviewFileRef;
  materialDlg.makeMatPreviewPict = MakeMatPreviewPict;
  SetMaterialDlgHooks(&materialDlg);
  // While the 3D window shows shadows of the sun, its update casts them first.
  View3DPassHooks passes = GetView3DPassHooks();
  // Here too the passes set so far are kept and one is added. An install that sets the whole table
  // without reading it first must therefore run before this step.
  passes.sunShadowPass = SunShadowPass;
  SetView3DPassHooks(&passes);
  // The 3D engine reaches the 3D views' drawing-method switch through its table. (The report
  // procedures and the drawing callbacks are the engine's first start stage's, M/engine_start.h.)
  static const ViewMethodProcs kViewMethods{
      InitViewMethodFlags, QuitViewMethod, PlanViewPasses, CountViewPassSteps,
      [](int16_t w, int16_t h, bool reset, bool frameFlag, bool widen) { SetUpModelView(w, h, reset, frameFlag, widen); },
      RunHiddenDriver3D,
      nullptr};
  // The address of the table is passed, not a copy, so it is static and stays valid after this
  // function returns; the same holds for the four static tables below. The last slot is null and
  // must not be called.
  SetViewMethodProcs(&kViewMethods);
  // The model file's camera section takes the views of the path the last run followed: the sun
  // study's after a sun study, else the camera path's.
  static const ModelFileHooks kModelFile{
      [](bool cameraFlag) { return GetPathFrameCount(cameraFlag); },
      [](bool cameraFlag, int32_t n, View3DRec* recs) -> int16_t {
        // Starts with an empty handle and leaves it to the path functions to size it. The hook
        // answers 0 when recs is filled, -1111 when the handle cannot be made or holds too little,
        // and otherwise the error of the path function. The caller's recs must have room for n
        // records.
        tb::Handle cams = tb::NewHandle(0);
        if (cams == nullptr) return -1111;
        // The camera flag matters only for the camera path; the sun study is built from n alone.
        int16_t err = GetPathOptions().sunStudy != 0 ? MakePathViews(n, cams, nullptr, nullptr)
                                                     : MakePathCameras(cameraFlag, n, cams);
        // A build may report success and still leave fewer records than asked for. With n = 10 and
        // nine records in the handle, the size is one record short, the error becomes -1111 and
        // the copy is skipped, which keeps memcpy from reading past the block. An error already
        // set is not overwritten.
        if (err == 0 && tb::GetHandleSize(cams) < n * static_cast<int32_t>(sizeof(View3DRec))) err = -1111;
        // The handle is dereferenced directly in the call, and memcpy allocates nothing, so the
        // block cannot move during the copy. After an error recs keeps its old contents.
        if (err == 0) std::memcpy(recs, *cams, static_cast<size_t>(n) * sizeof(View3DRec));
        // Success and failure both come through here, so the handle is given back on each path;
        // the early return above had none to dispose of.
        tb::DisposeHandle(cams);
        return err;
      }};
  SetModelFileHooks(&kModelFile);
  // The model's view passes reach the image pane and the view fitting of the 3D views.
  // The section windows' body output collects the cut faces of the section's model.
  static const ModelViewProcs kModelViews{GetPaneModelBox, SetUpModelView, EmitSectCutFaces, nullptr};
  // Filled by position like the other tables; the fourth slot stays null.
  SetModelViewProcs(&kModelViews);
  // The section windows' rebuild converts the plan's elements (doors and windows too) into the
  // section's model entry.
  static const SectRebuildProcs kSectRebuild{[](tb::WindowPtr owner, int32_t levels) {
    // The section rebuild chooses only the owner window and the levels; the null pointer and the 1
    // are the same for each rebuild. The table's second entry needs no such adapter and is given
    // directly.
    return BuildSectionModelPrims(owner, levels, nullptr, 1);
  }, BuildListModelPrims};
  SetSectRebuildProcs(&kSectRebuild);
  // The script host ends its model builds and goes back to the environment's model by the facades.
  static const ModelEnvHooks kModelEnv{[] { ReselectEnvModel(); },
                                       [](int16_t trim, int16_t totals) { EndModelBuild(trim != 0, totals != 0); },
                                       nullptr, nullptr};
  // The flags come as 16-bit numbers and are turned into truth values by comparing with 0, so 2
  // counts as set just as 1 does. The two remaining slots are null.
  SetModelEnvHooks(&kModelEnv);
  InstallBasicElemDrawers();
  InstallLineTypeReplays();
  InstallPictReplays();
  InstallConstrDrawers();
  InstallSymbolDrawers();
  InstallTextDrawers();
  InstallDimDrawers();
  InstallOtherDimDrawers();
  InstallHotspotDrawers();
  InstallPictObjDrawer();
  InstallCutPlaneDrawer();
  InstallCameraDrawers();
  SetCamPathCalc(CalcCamPath);
  InstallReservationDrawer();
  SetDispImageReleaseProc(DeleteWinImageRes);
  InstallSnapGridSelProcs();
  // From here on the tools are installed one by one. Nothing searches for them, so a new tool
  // needs its own call in this run.
  InstallArcTool();
  InstallLineArcChain();
  InstallColuTool();
  InstallObjectTool();
  InstallRoomTool();
  InstallOpeningTool();
  InstallLinDimTool();
  InstallSlabTool();
  InstallRoofTool();
  InstallOldRoofTool();
  InstallFillTool();
  InstallWallTool();
  InstallLineTool();
  InstallSplineTool();
  InstallCameraTool();
  InstallSelectClick();
  InstallMarqueeTool();
  InstallTextTool();
  InstallAngRadDimTools();
  InstallLevElDimTools();
  InstallLabelTool();
  InstallHotspotTool();
  InstallSectionTool();
  InstallDimToolHooks();
  InstallPolyEditHooks();
  InstallArchiveLibHooks();
  InstallPolyElemEdit();
  InstallElemEditDims();
  InstallAreaCalcListHooks();
  InstallListSourceHooks();
  // The four functions form two pairs, put and take of the list settings, then of the room list
  // options. They are matched by position, and a put must stay beside the take that reads the same
  // record.
  SetListSettingsSectHooks(
      ListSettingsSectHooks{PutListSettingsRec, TakeListSettingsRec, PutRoomListOptsRec, TakeRoomListOptsRec});
  SetProjSettingsSectHooks(ProjSettingsSectHooks{PutPlanViewRec, TakePlanViewRec, ResetPlanViewRec});
  // Changes one member directly in the table that PolyEditRoutines() returns. It stands after the
  // polygon editing installs: should one of them set the whole table, running it later would wipe
  // this entry.
  PolyEditRoutines().updHatchAreaText = UpdHatchAreaText;
  InitWallGeomWork();
  InitWall2Work();
  SetArcFitTolProc(PlanArcFitTol);
  // A function is handed over and not a number, since the scale belongs to the window in use: a
  // value taken now would stay that of the start.
  SetSplineScaleProc(WindowScale);
}
