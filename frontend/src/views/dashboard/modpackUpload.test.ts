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
    const id = await uploadModpack(
      "Big Pack.mrpack",
      new Blob([bytes(size)]),
      (sent, total) => {
        expect(total).toBe(size);
        progress.push(sent);
      },
      slice,
    );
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
    await expect(uploadModpack("p.mrpack", new Blob([bytes(10)]), undefined, 4)).rejects.toBe(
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
});
