import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeTransport } from "../../bridge/fakeTransport";
import type { MinecraftCape } from "../../bridge/records";
import { setSkinImagesUrl } from "../../config";
import { useLauncherStore } from "../../stores/launcherStore";
import { launcherState, profile, skin } from "../../stores/testFixtures";
import { type Mounted, mountView, settle } from "../testing/renderView";
import { useSkinsScreenStore } from "./skinsScreenStore";
import { capeImage, imageAddress, isSkinPng, pngSize, preselectedCape, skinNameOf } from "./skinsRules";
import { SkinsView } from "./SkinsView";

// How the mocked 3D view fares: it draws, its skin image cannot be loaded, or it cannot start.
const views = vi.hoisted(() => ({
  players: [] as Array<{ skin: string; cape: string | null }>,
  disposed: 0,
  fate: "draws" as "draws" | "skin fails" | "start fails",
}));
vi.mock("./playerView3d", () => ({
  createPlayerView: (
    _canvas: HTMLCanvasElement,
    { onSkinFailed, ...options }: { skin: string; cape: string | null; onSkinFailed?: () => void },
  ) => {
    if (views.fate === "start fails") throw new Error("no WebGL");
    views.players.push(options);
    if (views.fate === "skin fails") queueMicrotask(() => onSkinFailed?.());
    return () => views.disposed++;
  },
  createCapeView: () => () => {},
}));
const slim = vi.hoisted(() => ({ value: false }));
vi.mock("./skinModel", () => ({ isSlimSkin: async () => slim.value }));

// A PNG header of the given size; enough for the size check.
function png(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return bytes;
}

const cape = (id: string, state: string, patch: Partial<MinecraftCape> = {}): MinecraftCape => ({
  id,
  state,
  url: `https://textures.example/${id}`,
  alias: id.toUpperCase(),
  base64: null,
  ...patch,
});

describe("skin rules", () => {
  it.each([
    ["my.skin.png", "my.skin"],
    ["steve.png", "steve"],
    ["noext", "noext"],
    [".png", ".png"],
  ])("%s is saved as %s", (file, name) => {
    expect(skinNameOf(file)).toBe(name);
  });

  it.each([
    [png(64, 64), true],
    [png(64, 32), true],
    [png(128, 128), false],
    [png(64, 48), false],
    [new TextEncoder().encode("<html>not found</html>"), false],
  ])("a skin PNG check (%#)", (bytes, ok) => {
    expect(isSkinPng(bytes)).toBe(ok);
  });

  it("reads the size from the header", () => {
    expect(pngSize(png(64, 32))).toEqual({ width: 64, height: 32 });
    expect(pngSize(new Uint8Array(4))).toBeNull();
  });

  it.each([
    ["the active cape", [cape("a", "INACTIVE"), cape("b", "ACTIVE")], "b"],
    ["none when none is active", [cape("a", "INACTIVE")], null],
    ["none without capes", [], null],
    ["only exactly ACTIVE", [cape("a", "active")], null],
  ])("pre-selects %s", (_name, capes, id) => {
    expect(preselectedCape(capes)).toBe(id);
  });

  it.each([
    ["a data address", "data:image/png;base64,AAA", "data:image/png;base64,AAA"],
    ["bare base64 from the account service", "iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="],
    ["an image address", "https://textures.example/c", "https://textures.example/c"],
    ["nothing", null, null],
  ])("shows a cape image given as %s", (_name, text, shown) => {
    expect(imageAddress(text)).toBe(shown);
  });

  it("takes a cape's base64 before its url", () => {
    expect(capeImage(cape("a", "ACTIVE", { base64: "QUJD" }))).toBe("data:image/png;base64,QUJD");
    expect(capeImage(cape("a", "ACTIVE"))).toBe("https://textures.example/a");
  });
});

const initial = useLauncherStore.getState();
let view: Mounted;

function backEnd(selected: string | null = "p1") {
  const steve = { ...profile("p1", "Steve", true), skinPng: "data:image/png;base64,U0tJTg==", capePng: "Q0FQRQ==" };
  useLauncherStore.setState({
    ...initial,
    state: launcherState({ selectedProfileId: selected }),
    profiles: [steve],
  });
  const wardrobe = [skin("w1", "old")];
  return new FakeTransport()
    .on("get_wardrobe", () => [...wardrobe])
    .answer("get_profiles", [steve])
    .on("add_skin_to_wardrobe", (args) => {
      const saved = { ...skin(`w${wardrobe.length + 1}`, String(args.name)), slim: Boolean(args.slim) };
      wardrobe.unshift(saved);
      return saved;
    })
    .answer("apply_skin", null)
    .answer("get_account_capes", [cape("c1", "INACTIVE"), cape("c2", "ACTIVE")])
    .answer("set_active_cape", null);
}

const file = (name: string, bytes: Uint8Array) => new File([bytes as BlobPart], name, { type: "image/png" });

beforeEach(() => {
  setSkinImagesUrl("http://skins.test");
  views.players.length = 0;
  views.disposed = 0;
  views.fate = "draws";
  slim.value = false;
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(async () => {
  await view?.unmount();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("skins screen", () => {
  it("reloads the wardrobe on opening and draws the profile's skin and cape", async () => {
    const fake = backEnd();
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    expect(fake.commands()).toEqual(["get_wardrobe"]);
    expect(view.findAll("[data-saved-skin]")).toHaveLength(1);
    expect(views.players).toEqual([{ skin: "data:image/png;base64,U0tJTg==", cape: "data:image/png;base64,Q0FQRQ==" }]);
    await view.unmount();
    expect(views.disposed).toBe(1);
    view = undefined as unknown as Mounted;
  });

  it("shows only the hint without a selected profile", async () => {
    view = await mountView(<SkinsView onBack={() => {}} />, backEnd(null));
    expect(view.find("[data-no-skin-profile]").textContent).toBe("Select a Minecraft profile first.");
  });

  it("saves an upload under its name less the last extension, with the arm model of the image, then applies it", async () => {
    slim.value = true;
    const fake = backEnd();
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    await act(() => useSkinsScreenStore.getState().upload(file("my.skin.png", png(64, 64))));
    await settle();
    const added = fake.calls.find((c) => c.command === "add_skin_to_wardrobe")?.args;
    expect(added).toMatchObject({ name: "my.skin", slim: true, profileId: "p1" });
    expect(fake.calls.find((c) => c.command === "apply_skin")?.args).toEqual({ profileId: "p1", skinId: "w2" });
    expect(fake.commands().slice(-3)).toEqual(["apply_skin", "get_profiles", "get_wardrobe"]);
    expect(view.find("[data-skin-success]").textContent).toBe("Skin applied successfully.");
  });

  it("refuses a popular skin that is not a 64 × 64 or 64 × 32 PNG, and one that cannot be fetched", async () => {
    const fake = backEnd();
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    const requested: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      requested.push(url);
      return new Response(png(128, 128) as BlobPart, { status: 200 });
    });
    await view.click("[data-popular=Notch]");
    expect(requested).toEqual(["http://skins.test/skin/Notch"]);
    expect(view.find("[data-skin-error]").textContent).toBe("The skin must be a 64×64 or 64×32 PNG image.");
    vi.stubGlobal("fetch", async () => new Response("", { status: 404 }));
    await view.click("[data-popular=Dream]");
    expect(view.find("[data-skin-error]").textContent).toBe("Could not download the skin");
    expect(fake.commands()).not.toContain("add_skin_to_wardrobe");
  });

  it("asks no skin-image service when the shell names none: a popular skin is refused, its tile shows the head", async () => {
    setSkinImagesUrl("");
    const fake = backEnd();
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    const requested: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      requested.push(url);
      return new Response(png(64, 64) as BlobPart, { status: 200 });
    });
    expect(view.find("[data-popular=Notch]").querySelector("[data-player-head=Notch]")).not.toBeNull();
    await view.click("[data-popular=Notch]");
    expect(requested).toEqual([]);
    expect(view.find("[data-skin-error]").textContent).toBe("Could not download the skin");
    expect(fake.commands()).not.toContain("add_skin_to_wardrobe");
  });

  it("keeps a saved popular skin when applying it is refused", async () => {
    const fake = backEnd();
    fake.fail("apply_skin", "Este perfil no tiene una sesión de Microsoft");
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    vi.stubGlobal("fetch", async () => new Response(png(64, 32) as BlobPart, { status: 200 }));
    await view.click("[data-popular=jeb_]");
    expect(view.find("[data-skin-error]").textContent).toBe("Este perfil no tiene una sesión de Microsoft");
    expect(fake.calls.find((c) => c.command === "add_skin_to_wardrobe")?.args.name).toBe("jeb_");
  });

  it("applies a saved skin through the store", async () => {
    const fake = backEnd();
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    await view.click("[data-saved-skin=w1]");
    expect(fake.calls.find((c) => c.command === "apply_skin")?.args).toEqual({ profileId: "p1", skinId: "w1" });
    expect(view.find("[data-skin-success]")).toBeTruthy();
  });

  it("pre-selects the worn cape, sends null for No cape, and keeps the dialog open on a refusal", async () => {
    const fake = backEnd();
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    await view.click("[data-edit-skin]");
    expect(view.find("[data-cape=c2]").getAttribute("aria-pressed")).toBe("true");
    await view.click("[data-cape=none]");
    fake.fail("set_active_cape", "Los perfiles sin conexión no tienen capas");
    await view.click("[data-cape-save]");
    expect(fake.calls.find((c) => c.command === "set_active_cape")?.args).toEqual({ profileId: "p1", capeId: null });
    expect(view.find("[data-cape-error]").textContent).toBe("Los perfiles sin conexión no tienen capas");
    fake.answer("set_active_cape", null);
    await view.click("[data-cape-save]");
    expect(view.findAll("[data-capes-dialog]")).toHaveLength(0);
    expect(fake.commands().at(-1)).toBe("get_profiles");
  });

  it("shows only No cape and the empty text for an account without capes", async () => {
    const fake = backEnd();
    fake.fail("get_account_capes", "no capes");
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    await view.click("[data-edit-skin]");
    expect(view.findAll("[data-cape]").map((e) => e.dataset.cape)).toEqual(["none"]);
    expect(view.find("[data-no-capes]").textContent).toBe("No capes available for this account.");
  });

  it("shows the placeholder in both viewers for a profile without a skin", async () => {
    const fake = backEnd();
    useLauncherStore.setState({ profiles: [profile("p1", "Steve")] });
    fake.answer("get_account_capes", []);
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    await view.click("[data-edit-skin]");
    expect(view.findAll("[data-skin-placeholder]")).toHaveLength(2);
    expect(views.players).toEqual([]);
  });

  it.each([
    ["its image cannot be loaded", "skin fails"],
    ["the 3D view cannot start", "start fails"],
  ] as const)("shows the placeholder for a current skin when %s", async (_, fate) => {
    views.fate = fate;
    const fake = backEnd();
    useLauncherStore.setState({
      profiles: [{ ...profile("p1", "Steve", true), skinPng: "http://offline.test/s.png" }],
    });
    view = await mountView(<SkinsView onBack={() => {}} />, fake);
    expect(view.find("[data-skin-placeholder]").textContent).toBe("No skin available");
    expect(view.findAll("[data-skin-canvas]")).toHaveLength(0);
    expect(views.disposed).toBe(views.players.length);
  });

  it("shows a popular player's head when the body render cannot be loaded, and a drawn head without it", async () => {
    view = await mountView(<SkinsView onBack={() => {}} />, backEnd());
    const tile = () => view.find("[data-popular=Notch]");
    const fail = async (image: Element | null) => {
      expect(image).not.toBeNull();
      await act(() => {
        image!.dispatchEvent(new Event("error"));
      });
      await settle();
    };
    await fail(tile().querySelector("img"));
    expect(tile().querySelector("[data-player-head=Notch]")).not.toBeNull();
    for (let i = 0; i < 4 && tile().querySelector("img"); i++) await fail(tile().querySelector("img"));
    expect(tile().querySelector("img")).toBeNull();
    expect(tile().querySelector("[data-default-head]")).not.toBeNull();
    expect(tile().textContent).toBe("Notch");
    expect(view.findAll("[data-popular] img")).toHaveLength(7);
  });

  it("shows a drawn head for a saved skin whose image cannot be shown", async () => {
    view = await mountView(<SkinsView onBack={() => {}} />, backEnd());
    const tile = () => view.find("[data-saved-skin=w1]");
    await act(() => {
      tile().querySelector("img")?.dispatchEvent(new Event("error"));
    });
    await settle();
    expect(tile().querySelector("img")).toBeNull();
    expect(tile().querySelector("[data-default-head]")).not.toBeNull();
    expect(tile().textContent).toBe("old");
  });
});
