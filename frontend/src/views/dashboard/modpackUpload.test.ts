import { beforeEach, describe, expect, it } from "vitest";
import { connectTransport } from "../../bridge";
import { FakeTransport } from "../../bridge/fakeTransport";
import { uploadModpack } from "./modpackUpload";

const bytes = (count: number) => new Uint8Array(Array.from({ length: count }, (_, i) => i));

// The back end's side, as far as the page can tell: each slice must start where the last ended.
function stagingBackEnd(fake: FakeTransport) {
  const received: number[] = [];
  fake
    .answer("start_modpack_upload", "u1")
    .on("append_modpack_upload", async (args) => {
      if (args.offset !== received.length) throw `slice at ${args.offset}, not ${received.length}`;
      received.push(...new Uint8Array(await (args.chunk as Blob).arrayBuffer()));
      return received.length;
    })
    .answer("import_modpack_upload", "big-pack")
    .answer("cancel_modpack_upload", null);
  return received;
}

describe("uploadModpack", () => {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = new FakeTransport();
    connectTransport(fake);
  });

  it.each([
    { name: "a file of several slices and a short last one", size: 10, slice: 4, offsets: [0, 4, 8] },
    { name: "a file of whole slices", size: 8, slice: 4, offsets: [0, 4] },
    { name: "a file of one slice", size: 3, slice: 4, offsets: [0] },
    { name: "an empty file", size: 0, slice: 4, offsets: [] },
  ])("sends $name one slice at a time, then imports", async ({ size, slice, offsets }) => {
    const received = stagingBackEnd(fake);
    const progress: number[] = [];
    const id = await uploadModpack("Big Pack.mrpack", new Blob([bytes(size)]), {
      onProgress: (sent, total) => {
        expect(total).toBe(size);
        progress.push(sent);
      },
      slice,
    });
    expect(id).toBe("big-pack");
    expect(fake.calls[0]).toEqual({
      command: "start_modpack_upload",
      args: { fileName: "Big Pack.mrpack", fileSize: size },
    });
    const appends = fake.calls.filter((c) => c.command === "append_modpack_upload");
    expect(appends.map((c) => c.args.offset)).toEqual(offsets);
    // Each slice travels as a Blob, which the transport sends as the call's body.
    for (const call of appends) expect(call.args.chunk).toBeInstanceOf(Blob);
    expect(received).toEqual([...bytes(size)]);
    expect(progress).toEqual(offsets.map((o) => Math.min(o + slice, size)));
    expect(fake.calls.at(-1)).toEqual({ command: "import_modpack_upload", args: { uploadId: "u1" } });
  });

  it("cancels the upload when a slice fails, and rejects with its text", async () => {
    stagingBackEnd(fake);
    let appends = 0;
    fake.on("append_modpack_upload", () => {
      if (++appends === 2) throw "No space left on device (os error 28)";
      return appends * 4;
    });
    await expect(uploadModpack("p.mrpack", new Blob([bytes(10)]), { slice: 4 })).rejects.toBe(
      "No space left on device (os error 28)",
    );
    expect(fake.commands()).toEqual([
      "start_modpack_upload",
      "append_modpack_upload",
      "append_modpack_upload",
      "cancel_modpack_upload",
    ]);
    expect(fake.calls.at(-1)?.args).toEqual({ uploadId: "u1" });
  });

  it("passes a refused start on without sending anything", async () => {
    fake.fail("start_modpack_upload", "El modpack es demasiado grande: el launcher acepta archivos de hasta 1 GiB");
    await expect(uploadModpack("p.mrpack", new Blob([bytes(4)]))).rejects.toMatch("demasiado grande");
    expect(fake.commands()).toEqual(["start_modpack_upload"]);
  });

  // An abort at each point of the upload: the one slice on its way is the last, the upload is
  // cancelled at once, and nothing is imported.
  it.each([
    { name: "while the start is on its way", at: "start", appends: 0 },
    { name: "while the first slice is on its way", at: "slice", appends: 1 },
    { name: "after the first slice, before the second", at: "progress", appends: 1 },
    { name: "while the last slice is on its way", at: "last", appends: 3 },
  ])("an abort $name cancels the upload and imports nothing", async ({ at, appends }) => {
    const controller = new AbortController();
    let sent = 0;
    fake
      .on("start_modpack_upload", () => {
        if (at === "start") controller.abort();
        return "u1";
      })
      .on("append_modpack_upload", () => {
        sent++;
        if ((at === "slice" && sent === 1) || (at === "last" && sent === 3)) controller.abort();
        return sent * 4;
      })
      .answer("cancel_modpack_upload", null);
    const imported: string[] = [];
    const upload = uploadModpack("p.mrpack", new Blob([bytes(10)]), {
      slice: 4,
      signal: controller.signal,
      onProgress: (done) => {
        if (at === "progress" && done === 4) controller.abort();
      },
      onImport: () => imported.push("import"),
    });
    await expect(upload).rejects.toMatchObject({ name: "AbortError" });
    const commands = fake.commands();
    expect(commands.filter((c) => c === "append_modpack_upload")).toHaveLength(appends);
    expect(commands.filter((c) => c === "cancel_modpack_upload")).toHaveLength(1);
    expect(fake.calls.find((c) => c.command === "cancel_modpack_upload")?.args).toEqual({ uploadId: "u1" });
    expect(commands).not.toContain("import_modpack_upload");
    expect(imported).toEqual([]);
  });

  // Once every slice is in, an abort cancels the import under way: it rejects with the abort,
  // unless the back end kept the instance before the cancel came.
  it.each([
    { name: "cancelled in time", answer: "cancelled", outcome: "rejects" },
    { name: "kept before the cancel came", answer: "kept", outcome: "resolves" },
  ])("an abort during the import, $name, sends one cancel and $outcome", async ({ answer, outcome }) => {
    const controller = new AbortController();
    fake
      .answer("start_modpack_upload", "u1")
      .answer("append_modpack_upload", 5)
      .answer("cancel_modpack_upload", null)
      .on("import_modpack_upload", async () => {
        controller.abort();
        controller.abort();
        await Promise.resolve();
        if (answer === "cancelled") throw "La importación del modpack se canceló";
        return "p";
      });
    const upload = uploadModpack("p.mrpack", new Blob([bytes(5)]), { signal: controller.signal });
    if (outcome === "rejects") await expect(upload).rejects.toMatchObject({ name: "AbortError" });
    else await expect(upload).resolves.toBe("p");
    expect(fake.commands().filter((c) => c === "cancel_modpack_upload")).toHaveLength(1);
    expect(fake.calls.find((c) => c.command === "cancel_modpack_upload")?.args).toEqual({ uploadId: "u1" });
  });

  it("tells when the import begins, after the last slice", async () => {
    stagingBackEnd(fake);
    const seen: string[] = [];
    await uploadModpack("p.mrpack", new Blob([bytes(5)]), {
      slice: 4,
      onProgress: (sent) => seen.push(`sent ${sent}`),
      onImport: () => seen.push(`import after ${fake.commands().length} calls`),
    });
    expect(seen).toEqual(["sent 4", "sent 5", "import after 3 calls"]);
  });
});
