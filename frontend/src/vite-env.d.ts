/// <reference types="vite/client" />
declare module "flag-icons/flags/4x3/*.svg" {
  const url: string;
  export default url;
}
