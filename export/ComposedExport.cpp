// The span's pictures decoded, laid out on one canvas, optionally with the
// overlay line, and encoded as H.264; the front camera's sound copied.
#include <memory>
#include <vector>

#include "app/StringIds.h"
#include "export/ExportPreview.h"
#include "export/ExportRun.h"
#include "export/FrameComposer.h"
#include "export/FrameReader.h"
#include "export/SpanTelemetry.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// The recording whose pictures fill the canvas, or whose pictures set the
// pace of the tiles: the one camera asked for, else the minute's lead.
const std::string& MainPath(const ExportPiece& p, ExportLayout layout) {
  // For layouts that show the front, the lead stands in, so a minute without a front still gives
  // pictures. A one-camera layout takes that camera's path, which may be empty.
  const Camera camera = CameraOfLayout(layout);
  return camera == Camera::kFront ? p.LeadPath() : p.PathOf(camera);
}

// The lead's camera: the first whose recording the minute has.
Camera LeadCamera(const ExportPiece& p) {
  // The order of kAllCameras decides which camera is the lead; a minute with no recording at all
  // answers kFront.
  for (Camera camera : kAllCameras)
    if (!p.PathOf(camera).empty()) return camera;
  return Camera::kFront;
}

// The picture sizes of the first recording with each camera.
bool FirstSizes(const ExportPlan& plan, ExportLayout layout, int size[4], ExportMessage& error) {
  const bool wantRear = UsesBothCameras(layout);
  // size[0] and size[1] are the main picture's width and height, size[2] and size[3] the rear's; 0
  // marks a size not found yet.
  size[0] = size[1] = size[2] = size[3] = 0;
  for (const ExportPiece& p : plan.pieces) {
    const std::string& main = MainPath(p, layout);
    MediaInput in;
    // Until a main size is found, each piece's main recording is opened for it, and failing to
    // open one stops the export with that file's message.
    if (size[0] == 0) {
      if (!in.Open(main, error)) return false;
      size[0] = in.VideoStream()->codecpar->width;
      size[1] = in.VideoStream()->codecpar->height;
    }
    // The rear size comes from the first piece that has both a front and a rear. A rear that will
    // not open is passed over silently, so a later piece may still supply the size.
    if (wantRear && size[2] == 0 && !p.frontPath.empty() && !p.rearPath.empty()) {
      MediaInput rear;
      ExportMessage ignored;
      if (rear.Open(p.rearPath, ignored)) {
        size[2] = rear.VideoStream()->codecpar->width;
        size[3] = rear.VideoStream()->codecpar->height;
      }
    }
  }
  return true;
}

// Writes one composed clip. Setup sizes the canvas; Run opens the encoder and the output's
// streams, then Piece decodes each planned piece in order and encodes the composed frames, and a
// final flush ends the clip. Preview reuses Setup and ComposeFrame to make a single picture
// without writing anything.
class ComposedWriter {
 public:
  ComposedWriter(ExportRun& run, ExportLayout layout)
      : m_run(run), m_layout(layout), m_telemetry(run.plan) {}
  bool Run();
  // The first picture of the span, composed, into `out`.
  bool Preview(PreviewPicture& out);

 private:
  bool Setup();
  bool OpenEncoder(AVRational frameRate);
  bool SetupCanvas(const int size[4]);
  void StartOverlay(bool frontMain);
  void DrawOverlay(std::size_t piece, std::int64_t offsetMs);
  bool Piece(std::size_t index);
  bool Encode(AVFrame* frame);
  bool ComposeFrame(const ExportPiece& p, const AVFrame* main, std::int64_t at, RearPictures* rear,
                    std::vector<std::unique_ptr<RearPictures>>& others);

  ExportRun& m_run;
  ExportLayout m_layout;
  // Every camera in a tile of its own: the cameras in tile order.
  std::vector<Camera> m_tileCameras;
  SpanTelemetry m_telemetry;
  FrameComposer m_composer;
  AvCodecPtr m_encoder;
  int m_videoOut = -1;
  AvFramePtr m_canvas = MakeFrame();
  AvFramePtr m_picture = MakeFrame();
  AvPacketPtr m_packet = MakePacket();
  // The last pts handed to the encoder, kept across pieces so that times keep rising; INT64_MIN
  // lets the first frame through.
  std::int64_t m_lastPts = INT64_MIN;
  // Null when no renderer was handed in or the renderer refused the scene; DrawOverlay then draws
  // the plain text line instead.
  std::unique_ptr<OverlayRenderer> m_overlay;
};

// The renderer the request hands in, told once where the pictures lie and
// what route the span takes; none (the plain line) without one.
void ComposedWriter::StartOverlay(bool frontMain) {
  const ExportRequest& r = m_run.request;
  if (!r.overlay || !r.overlayRenderer) return;
  m_overlay = r.overlayRenderer();
  OverlayScene scene;
  scene.width = m_composer.Width();
  scene.height = m_composer.Height();
  // With tiles, the scene gets each camera's tile; otherwise it gets the composer's places for the
  // main and rear pictures, which depend on whether the front is the main one.
  scene.pictures = m_tileCameras.empty() ? m_composer.Pictures(frontMain)
                                         : m_composer.TilePictures(m_tileCameras);
  scene.preset = r.overlayPreset;
  scene.mph = r.mph;
  scene.marginShare = r.overlayMargin;
  scene.languageId = r.overlayLanguage;
  if (r.overlayPreset == OverlayPreset::kFull) scene.route = m_telemetry.Route();
  scene.carSignals = r.overlayPreset == OverlayPreset::kFull && m_telemetry.HasCarSignals();
  // A renderer that refuses the scene is dropped, so the overlay falls back to the plain line.
  if (m_overlay && !m_overlay->Begin(scene)) m_overlay.reset();
}

void ComposedWriter::DrawOverlay(std::size_t piece, std::int64_t offsetMs) {
  // offsetMs is the picture's time within its piece's recording, which is what the telemetry
  // lookups take together with the piece index.
  if (!m_run.request.overlay) return;
  if (!m_overlay) {
    m_composer.DrawLine(m_canvas.get(),
                        m_telemetry.OverlayLine(piece, offsetMs, m_run.request.mph));
    return;
  }
  const OverlayImage& image = m_overlay->Draw(m_telemetry.MomentAt(piece, offsetMs));
  BlendOverlay(image, m_canvas->data, m_canvas->linesize, m_composer.Width(), m_composer.Height());
}

bool ComposedWriter::OpenEncoder(AVRational frameRate) {
  // libx264 is tried first, since the preset and crf options below are its own; failing that, any
  // H.264 encoder is used.
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  m_encoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!m_encoder) {
    m_run.result.error = {kStrExportNoEncoder, {}};
    return false;
  }
  AVCodecContext* e = m_encoder.get();
  e->width = m_composer.Width();
  e->height = m_composer.Height();
  e->pix_fmt = AV_PIX_FMT_YUV420P;
  // A microsecond time base lets the canvas pts, which are microseconds of the clip, go to the
  // encoder unchanged.
  e->time_base = kMicroseconds;
  // A probe with no average frame rate (0/0) falls back to 30 frames per second.
  e->framerate = frameRate.num > 0 ? frameRate : AVRational{30, 1};
  e->thread_count = 0;
  // Containers that ask for global headers, such as MP4, need the codec headers in extradata
  // rather than in the stream.
  if (m_run.out.Context()->oformat->flags & AVFMT_GLOBALHEADER)
    e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(e->priv_data, "preset", m_run.request.preset.c_str(), 0);
  av_opt_set(e->priv_data, "crf", "23", 0);
  if (avcodec_open2(e, codec, nullptr) < 0) {
    m_run.result.error = {kStrExportEncodeFailed, {}};
    return false;
  }
  AVCodecParameters* par = avcodec_parameters_alloc();
  // The parameters are taken after avcodec_open2, once the encoder has produced its extradata.
  avcodec_parameters_from_context(par, e);
  AVStream* s = m_run.out.AddStream(par, AVRational{1, 90000});
  avcodec_parameters_free(&par);
  if (!s) return false;
  m_videoOut = s->index;
  return true;
}

bool ComposedWriter::Encode(AVFrame* frame) {
  if (avcodec_send_frame(m_encoder.get(), frame) < 0) {
    m_run.result.error = {kStrExportEncodeFailed, {}};
    return false;
  }
  // Every packet that is ready is drained after each frame. A null frame, sent at the end of Run,
  // flushes the encoder, and this loop then empties it.
  while (avcodec_receive_packet(m_encoder.get(), m_packet.get()) == 0) {
    const bool ok = m_run.out.Write(m_packet.get(), m_videoOut, m_run.result.error);
    av_packet_unref(m_packet.get());
    if (!ok) return false;
  }
  return true;
}

bool ComposedWriter::SetupCanvas(const int size[4]) {
  // Unless every camera is shown, the composer places the main picture and an optional rear
  // picture at their own sizes.
  if (!UsesEveryCamera(m_layout))
    return m_composer.Setup(m_layout, size[0], size[1], size[2], size[3]);
  // The tile count follows the plan's cameras, and each tile is sized from the main picture (the
  // large tile's size in the strip arrangement).
  m_tileCameras = m_run.plan.Cameras();
  const TileArrangement arrangement =
      m_layout == ExportLayout::kGrid ? TileArrangement::kGrid : TileArrangement::kLargeWithStrip;
  return m_composer.SetupTiles(
      ArrangeTiles(arrangement, static_cast<int>(m_tileCameras.size()), size[0], size[1]));
}

// One picture of the canvas: the main picture with the rear beside it, or
// every camera's picture in its tile (the main one in its lead's).
bool ComposedWriter::ComposeFrame(const ExportPiece& p, const AVFrame* main, std::int64_t at,
                                  RearPictures* rear,
                                  std::vector<std::unique_ptr<RearPictures>>& others) {
  // Without tiles, the main picture is composed with the rear picture for time `at`, or with none
  // when there is no open rear.
  if (m_tileCameras.empty())
    return m_composer.Compose(main, rear ? rear->At(at) : nullptr, m_canvas.get());
  std::vector<const AVFrame*> pictures(m_tileCameras.size(), nullptr);
  const Camera lead = LeadCamera(p);
  for (std::size_t k = 0; k < m_tileCameras.size(); ++k) {
    // The lead's tile gets the decoded main picture. Every other tile takes its camera's picture
    // for the same time; a null entry leaves the tile black.
    if (m_tileCameras[k] == lead) pictures[k] = main;
    else if (others[k]) pictures[k] = others[k]->At(at);
  }
  return m_composer.ComposeTiles(pictures, m_canvas.get());
}

bool ComposedWriter::Piece(std::size_t index) {
  const ExportPiece& p = m_run.plan.pieces[index];
  const std::string& mainPath = MainPath(p, m_layout);
  // Only when the main recording is the front is its audio copied and a rear picture added.
  const bool frontMain = mainPath == p.frontPath;
  // The in and out points are in microseconds within the recording, and shiftUs moves them to clip
  // time. Example: inMs 12000 and atMs 60000 give a shift of 48,000,000, so a picture at
  // 12,000,000 µs gets pts 60,000,000.
  const std::int64_t fromUs = p.inMs * 1000, toUs = p.outMs * 1000;
  const std::int64_t shiftUs = p.atMs * 1000 - fromUs;
  FrameReader main;
  // A one-camera layout whose camera is missing in this minute stops the export, naming that
  // camera.
  if (mainPath.empty()) {
    m_run.result.error = MissingCamera(CameraOfLayout(m_layout));
    return false;
  }
  if (!main.Open(mainPath, p.inMs, m_run.result.error)) return false;
  bool audioOk = true;
  if (frontMain) {
    // Audio packets met while reading pictures are copied, trimmed to the piece and shifted like
    // the pictures. A failed copy is answered to the reader and also remembered, and Piece returns
    // it at the end.
    main.onAudio = [&](AVPacket* packet) {
      audioOk = m_run.CopyAudio(main.Input(), packet, fromUs, toUs, shiftUs);
      return audioOk;
    };
  }
  RearPictures rear;
  const bool withRear =
      m_composer.Width() != 0 && frontMain && !p.rearPath.empty() && UsesBothCameras(m_layout);
  ExportMessage rearError;
  // A rear that cannot be opened simply leaves the rear picture out, with no error.
  const bool rearOpen = withRear && rear.Open(p.rearPath, p.inMs, rearError);
  // Every camera but the lead's, each in its tile; one that cannot be read
  // leaves its tile black.
  std::vector<std::unique_ptr<RearPictures>> others(m_tileCameras.size());
  for (std::size_t k = 0; k < m_tileCameras.size(); ++k) {
    const std::string& path = p.PathOf(m_tileCameras[k]);
    if (path.empty() || path == mainPath) continue;
    others[k] = std::make_unique<RearPictures>();
    ExportMessage ignored;
    if (!others[k]->Open(path, p.inMs, ignored)) others[k].reset();
  }
  std::int64_t at = 0;
  while (main.Next(m_picture.get(), at)) {
    // Reading ends at the out point. Pictures before fromUs, which decoding may yield when it
    // starts ahead of the in point, are read but not encoded.
    if (at >= toUs) break;
    // A picture that would not move the clip forward (a repeated time
    // stamp at a recording's edge) is dropped; the encoder needs rising times.
    if (at >= fromUs && at + shiftUs > m_lastPts) {
      m_lastPts = at + shiftUs;
      if (!ComposeFrame(p, m_picture.get(), at, rearOpen ? &rear : nullptr, others)) {
        m_run.result.error = {kStrExportEncodeFailed, {}};
        return false;
      }
      // The overlay's time is the picture's millisecond within its own recording, not within the
      // clip.
      DrawOverlay(index, at / 1000);
      m_canvas->pts = at + shiftUs;
      // The piece stops when encoding fails or when Report answers false, for example on a cancel.
      if (!Encode(m_canvas.get()) || !m_run.Report(m_canvas->pts)) return false;
    }
    // The picture is released each round so that the next decode can reuse the frame.
    av_frame_unref(m_picture.get());
  }
  av_frame_unref(m_picture.get());
  // Pictures that could not be read are added up across the main, rear and tile readers, and
  // across all pieces.
  m_run.result.skippedFrames += main.Skipped() + (rearOpen ? rear.Skipped() : 0);
  for (const auto& other : others)
    if (other) m_run.result.skippedFrames += other->Skipped();
  // A failed audio copy fails the piece even after all of its pictures were encoded.
  return audioOk;
}

bool ComposedWriter::Setup() {
  int size[4];
  if (!FirstSizes(m_run.plan, m_layout, size, m_run.result.error)) return false;
  if (!SetupCanvas(size)) {
    m_run.result.error = {kStrExportEncodeFailed, {}};
    return false;
  }
  return true;
}

bool ComposedWriter::Preview(PreviewPicture& out) {
  if (!Setup()) return false;
  // The preview is the first picture at or after the first piece's in point, composed and drawn
  // over like the clip's first frame.
  const ExportPiece& p = m_run.plan.pieces.front();
  const std::string& mainPath = MainPath(p, m_layout);
  const bool frontMain = mainPath == p.frontPath;
  FrameReader main;
  if (mainPath.empty()) {
    m_run.result.error = MissingCamera(CameraOfLayout(m_layout));
    return false;
  }
  if (!main.Open(mainPath, p.inMs, m_run.result.error)) return false;
  StartOverlay(frontMain);
  RearPictures rear;
  ExportMessage rearError;
  const bool rearOpen = frontMain && !p.rearPath.empty() && UsesBothCameras(m_layout) &&
                        rear.Open(p.rearPath, p.inMs, rearError);
  // The preview shows the layout; the tiles of the other cameras stay black.
  std::vector<std::unique_ptr<RearPictures>> others(m_tileCameras.size());
  std::int64_t at = 0;
  bool found = false;
  while (!found && main.Next(m_picture.get(), at)) {
    // Earlier pictures, decoded on the way to the in point, are released and skipped.
    found = at >= p.inMs * 1000;
    if (!found) av_frame_unref(m_picture.get());
  }
  if (!found || !ComposeFrame(p, m_picture.get(), at, rearOpen ? &rear : nullptr, others)) {
    m_run.result.error = {kStrExportCannotRead, {mainPath}};
    return false;
  }
  DrawOverlay(0, at / 1000);
  out.width = m_composer.Width();
  out.height = m_composer.Height();
  // The buffer holds RGB24 with three bytes per pixel and no row padding, which is why the stride
  // is width * 3.
  out.rgb.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3, 0);
  // The canvas is YUV420P, the encoder's format; it is converted to RGB24 at the same size.
  SwsContext* toRgb =
      sws_getContext(out.width, out.height, AV_PIX_FMT_YUV420P, out.width, out.height,
                     AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!toRgb) return false;
  std::uint8_t* planes[4] = {out.rgb.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {out.width * 3, 0, 0, 0};
  sws_scale(toRgb, m_canvas->data, m_canvas->linesize, 0, out.height, planes, strides);
  sws_freeContext(toRgb);
  return true;
}

bool ComposedWriter::Run() {
  if (!Setup()) return false;
  const ExportPiece& first = m_run.plan.pieces.front();
  const std::string& firstPath = MainPath(first, m_layout);
  // A probe of the first main recording supplies the frame rate and, when that recording is the
  // front, the audio stream to copy.
  MediaInput probe;
  if (firstPath.empty() || !probe.Open(firstPath, m_run.result.error)) {
    if (firstPath.empty()) m_run.result.error = MissingCamera(CameraOfLayout(m_layout));
    return false;
  }
  if (!OpenEncoder(probe.VideoStream()->avg_frame_rate)) return false;
  // The audio stream is added only when the first piece's main recording is the front; Piece
  // copies audio only for pieces whose main recording is the front.
  if (firstPath == first.frontPath) m_run.AddAudioStream(probe);
  StartOverlay(firstPath == first.frontPath);
  // Every stream, video and audio, is added before Begin, since the output's header needs all of
  // them.
  if (!m_run.out.Begin(m_run.result.error)) return false;
  for (std::size_t i = 0; i < m_run.plan.pieces.size(); ++i) {
    if (!Piece(i)) return false;
  }
  // The null frame flushes the encoder's delayed packets into the output.
  if (!Encode(nullptr)) return false;
  // The reported length is the plan's span, not the last pts that was written.
  m_run.result.seconds = static_cast<double>(m_run.plan.lengthMs) / 1000.0;
  return true;
}

}  // namespace

bool WriteComposedClip(ExportRun& run, ExportLayout layout) {
  ComposedWriter writer(run, layout);
  return writer.Run();
}

// Composes the export's first picture for display before exporting. It uses the same planning and
// two-camera fallback as ExportClip, but creates no output file: an unused MuxOutput and an empty
// progress callback fill the ExportRun.
bool ComposeExportPreview(const ExportRequest& request, PreviewPicture& out, ExportMessage& error) {
  ExportPlan plan;
  if (!MakeExportPlan(request, plan, error)) return false;
  ExportLayout layout = request.layout;
  // The same fallback as UsableLayout, but no notices are kept.
  if (UsesBothCameras(layout) && !plan.anyRear) layout = ExportLayout::kFront;
  ExportResult result;
  MuxOutput unused;
  const ExportProgress none;
  ExportRun run{request, plan, none, result, unused};
  ComposedWriter writer(run, layout);
  if (writer.Preview(out)) return true;
  // A failure that set no message of its own is reported as an encode failure.
  error = result.error.Empty() ? ExportMessage{kStrExportEncodeFailed, {}} : result.error;
  return false;
}
