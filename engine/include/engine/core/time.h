#pragma once
// Frame time, scaled time and the physics step as the frame loop sees them.

namespace engine {

class Time {
 public:
  /// Longest frame the loop accepts; longer frames are cut to it.
  static constexpr float kMaxFrameSeconds = 1.0f / 3.0f;

  /// Seconds of scaled game time this frame; inside physics-step calls the physics step instead.
  float DeltaTime() const { return inPhysicsStep_ ? fixedDeltaTime_ : deltaTime_; }
  /// Seconds of real (or scripted) time this frame, not scaled.
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  /// Seconds of scaled game time since the runtime started, as of this frame.
  double TimeSinceStart() const { return time_; }
  double UnscaledTimeSinceStart() const { return unscaledTime_; }
  /// Scaled seconds of the physics steps run so far.
  double PhysicsTime() const { return physicsTime_; }
  float TimeScale() const { return timeScale_; }
  /// 0 stops scaled time (routine waits and physics pause with it); negative values count as 0.
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  /// Seconds of one physics step (0.02 by default).
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds; }
  /// Frames begun since start; the first frame is 1.
  int FrameCount() const { return frameCount_; }
  /// Frames per second the desktop loop aims at; -1 means as fast as the display allows.
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  bool InPhysicsStep() const { return inPhysicsStep_; }

  // Written by the frame loop.
  void BeginFrame(float frameSeconds);
  void SetInPhysicsStep(bool in) { inPhysicsStep_ = in; }
  void AddPhysicsTime(double seconds) { physicsTime_ += seconds; }

 private:
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  double physicsTime_ = 0;
  float timeScale_ = 1;
  float fixedDeltaTime_ = 0.02f;
  int frameCount_ = 0;
  int targetFrameRate_ = -1;
  bool inPhysicsStep_ = false;
};

}  // namespace engine
