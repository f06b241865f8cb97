// Pages of a list: the count is at least 1 and the chosen page is held to it.
export interface PageSlice<T> {
  page: number;
  pageCount: number;
  items: T[];
}

export function pageOf<T>(items: readonly T[], chosen: number, size: number): PageSlice<T> {
  const pageCount = Math.max(1, Math.ceil(items.length / size));
  const page = Math.min(Math.max(1, chosen), pageCount);
  return { page, pageCount, items: items.slice((page - 1) * size, page * size) };
}
