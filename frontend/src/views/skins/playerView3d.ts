// The 3D player models of the skins screen, on skinview3d; this module is loaded only when a
// viewer is first drawn.
import { FunctionAnimation, IdleAnimation, type PlayerObject, SkinViewer } from "skinview3d";

const IDLE_EVERY_MS = 9000;
const IDLE_FOR_MS = 2600;

export interface PlayerViewOptions {
  skin: string;
  cape: string | null;
  // Told when the skin image cannot be loaded or read (for example offline).
  onSkinFailed?: () => void;
}

// An image that cannot be read leaves the model without it.
function unreadable(what: string, error: unknown): void {
  console.warn(`[Kelo Skins] The ${what} image could not be read:`, error);
}

// A slow breathing motion of the head and arms.
export function breathing(player: PlayerObject, progress: number): void {
  const b = progress * 1.6;
  const { head, leftArm, rightArm } = player.skin;
  head.rotation.x = Math.sin(0.55 * b) * 0.018;
  head.rotation.y = Math.sin(0.32 * b) * 0.025;
  leftArm.rotation.z = 0.02 * Math.PI + Math.cos(b) * 0.02;
  rightArm.rotation.z = -0.02 * Math.PI - Math.cos(b) * 0.02;
  leftArm.rotation.x = Math.sin(0.5 * b) * 0.012;
  rightArm.rotation.x = -Math.sin(0.5 * b) * 0.012;
}

// The turning player of the current skin: breathing, with the standard idle motion for
// 2.6 s every 9 s. Returns what frees it.
export function createPlayerView(
  canvas: HTMLCanvasElement,
  { skin, cape, onSkinFailed }: PlayerViewOptions,
): () => void {
  // The drawing stays readable after each frame, so the window check can tell it is not blank.
  const viewer = new SkinViewer({ canvas, width: 300, height: 360, preserveDrawingBuffer: true });
  // A plain promise too: an image given as a texture source is read at once and may throw.
  Promise.resolve()
    .then(() => viewer.loadSkin(skin, { model: "auto-detect" }))
    .catch((error) => {
      unreadable("skin", error);
      onSkinFailed?.();
    });
  if (cape) void viewer.loadCape(cape).catch((error) => unreadable("cape", error));
  viewer.autoRotate = false;
  viewer.controls.enableRotate = true;
  viewer.controls.enableZoom = false;
  viewer.controls.enablePan = false;
  viewer.playerWrapper.rotation.y = Math.PI / 4;

  const breathe = new FunctionAnimation((player, progress) => breathing(player, progress));
  breathe.speed = 0.8;
  viewer.animation = breathe;

  const timers: ReturnType<typeof setTimeout>[] = [];
  const cycle = setInterval(() => {
    const idle = new IdleAnimation();
    idle.speed = 0.9;
    viewer.animation = idle;
    timers.push(
      setTimeout(() => {
        viewer.animation = breathe;
      }, IDLE_FOR_MS),
    );
  }, IDLE_EVERY_MS);

  const noMenu = (event: Event) => event.preventDefault();
  canvas.addEventListener("contextmenu", noMenu);
  return () => {
    clearInterval(cycle);
    for (const timer of timers) clearTimeout(timer);
    canvas.removeEventListener("contextmenu", noMenu);
    viewer.animation = null;
    viewer.dispose();
  };
}

// A still view of the cape alone, from behind.
export function createCapeView(canvas: HTMLCanvasElement, cape: string): () => void {
  const viewer = new SkinViewer({ canvas, width: 120, height: 140, pixelRatio: 1, zoom: 1.45 });
  void viewer.loadCape(cape).catch((error) => unreadable("cape", error));
  viewer.controls.enabled = false;
  viewer.autoRotate = false;
  viewer.playerWrapper.rotation.y = Math.PI;
  viewer.playerObject.skin.visible = false;
  viewer.playerObject.ears.visible = false;
  viewer.playerObject.elytra.visible = false;
  viewer.playerObject.cape.visible = true;
  return () => viewer.dispose();
}
